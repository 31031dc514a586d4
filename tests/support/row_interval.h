// A row's interval as korvane reads its letter (CTYPE), right-hand side (B) and range
// (RANGEVAR), for tests that judge answers against the model as the user gave it.
#ifndef TESTS_SUPPORT_ROW_INTERVAL_H
#define TESTS_SUPPORT_ROW_INTERVAL_H

#include <limits>
#include <utility>

namespace testsupport {

// [lower, upper]: E [b, b], L [-inf, b], G [b, inf], R [b, b + r] for r >= 0, else [b + r, b].
inline std::pair<double, double> rowInterval(char letter, double b, double r) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    switch (letter) {
        case 'E':
            return {b, b};
        case 'L':
            return {-kInf, b};
        case 'G':
            return {b, kInf};
        default:
            return r >= 0 ? std::make_pair(b, b + r) : std::make_pair(b + r, b);
    }
}

}  // namespace testsupport

#endif

#include "cpx/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace cpx {

std::string shortestText(double v) {
    // to_chars with a precision writes exactly what printf's %.*g does, in the C locale.
    char text[40];
    char* end = text;
    for (int digits = 1; digits <= 17; ++digits) {
        end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, digits).ptr;
        double back = std::numeric_limits<double>::quiet_NaN();  // stays NaN out of range
        std::from_chars(text, end, back);
        if (back == v) break;
    }
    return std::string(text, end);
}

std::string wholeText(double v) {
    // Room for the largest double's 309 digits and a sign.
    char text[320];
    char* end =
        std::to_chars(text, text + sizeof text, std::trunc(v), std::chars_format::fixed, 0).ptr;
    return std::string(text, end);
}

}  // namespace cpx

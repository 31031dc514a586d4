// Numbers as text, the same in every locale.
#ifndef CPX_NUMBER_TEXT_H
#define CPX_NUMBER_TEXT_H

#include <string>

namespace cpx {

// The shortest text in printf's "%.*g" form that reads back as v: "%.*g" with the fewest
// digits that does (1 gives "1", 120 "1.2e+02", 2147483647 "2147483647", -0.0 "-0"); a NaN,
// which never reads back as itself, as "%.17g" writes it.
std::string shortestText(double v);

// v's integral part in plain digits, as "%.0f" writes a whole number ("-0" for -0.0).
std::string wholeText(double v);

}  // namespace cpx

#endif

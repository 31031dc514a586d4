// intlinprog's options: the names MATLAB users write, read from a plain list of name/value
// pairs (the gateway turns a struct or optimset struct into that list) into solver settings.
#ifndef INTLIN_INTLINPROG_OPTIONS_H
#define INTLIN_INTLINPROG_OPTIONS_H

#include <limits>
#include <string>
#include <vector>

namespace intlin {

enum class Display { Off, Final, Iter };

struct Options {
    static constexpr double kInf = std::numeric_limits<double>::infinity();
    double maxTime = 7200;  // seconds, wall clock
    double maxNodes = 1e7;
    double maxFeasiblePoints = kInf;
    double relativeGapTolerance = 1e-4;
    // NaN: the solver layer's own default stays.
    double absoluteGapTolerance = std::numeric_limits<double>::quiet_NaN();
    double integerTolerance = 1e-5;
    double constraintTolerance = std::numeric_limits<double>::quiet_NaN();
    double objectiveCutOff = kInf;
    Display display = Display::Iter;
    double threads = 0;  // 0: the solver layer's default
};

// One field of the user's options as the host holds it.
struct OptionValue {
    enum Kind { Empty, Number, Text, Other } kind = Empty;
    std::string name;
    double number = 0;  // Number: a real scalar
    std::string text;   // Text: a char row
};

// What went wrong, for an error with identifier `id`; empty id when all is well.
struct OptionError {
    std::string id;
    std::string message;
};

// Reads every value into options; the first fault is returned. Names are matched without
// regard to case, as optimset does; an empty value keeps the default.
OptionError readOptions(const std::vector<OptionValue>& values, Options& options);

}  // namespace intlin

#endif

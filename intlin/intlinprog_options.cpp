/*
 * Turns a list of named values into solver settings, or into the first fault found. Older names
 * are translated first; then each name is looked for as Display, among the numeric options and
 * among those known but not supported, and a name found nowhere is unknown. A numeric row holds
 * the member to set, the rule for its value and the words of its error, so one piece of code
 * serves them all. Values are stored as they are read, so a fault leaves the earlier ones set.
 */
#include "intlin/intlinprog_options.h"

#include <strings.h>

#include <cmath>

namespace intlin {

namespace {

enum class Rule { Positive, PositiveInteger, NonNegative, Fraction, Range, Real };

struct NumericOption {
    const char* name;
    // Every numeric setting is a double, counts included, so one table can reach them all and a
    // count can be Inf.
    double Options::*field;
    Rule rule;
    double low, high;  // Range only
    // Ends the error sentence "Option <name> must be ...", so it must agree with the rule and the
    // range.
    const char* wants;
};

// A further numeric option needs a row here and a double member in Options.
const NumericOption kNumeric[] = {
    {"MaxTime", &Options::maxTime, Rule::Positive, 0, 0, "a positive number of seconds"},
    {"MaxNodes", &Options::maxNodes, Rule::PositiveInteger, 0, 0, "a positive integer"},
    {"MaxFeasiblePoints", &Options::maxFeasiblePoints, Rule::PositiveInteger, 0, 0,
     "a positive integer or Inf"},
    {"RelativeGapTolerance", &Options::relativeGapTolerance, Rule::Fraction, 0, 0,
     "a number from 0 to 1"},
    {"AbsoluteGapTolerance", &Options::absoluteGapTolerance, Rule::NonNegative, 0, 0,
     "a nonnegative number"},
    {"IntegerTolerance", &Options::integerTolerance, Rule::Range, 1e-10, 1e-3,
     "a number from 1e-10 to 1e-3"},
    {"ConstraintTolerance", &Options::constraintTolerance, Rule::Range, 1e-9, 1e-3,
     "a number from 1e-9 to 1e-3"},
    {"ObjectiveCutOff", &Options::objectiveCutOff, Rule::Real, 0, 0, "a real number or Inf"},
    {"Threads", &Options::threads, Rule::PositiveInteger, 0, 0, "a positive integer"},
};

// Older names MATLAB still takes for the same options.
const struct {
    const char* alias;
    const char* name;
} kAliases[] = {
    {"MaxNumFeasPoints", "MaxFeasiblePoints"}, {"TolGapRel", "RelativeGapTolerance"},
    {"TolGapAbs", "AbsoluteGapTolerance"},     {"TolInteger", "IntegerTolerance"},
    {"TolCon", "ConstraintTolerance"},
};

// Documented options whose work CBC does its own way: named as such, not as typos.
const char* const kUnsupported[] = {
    "BranchRule",
    "CutGeneration",
    "CutMaxIterations",
    "Heuristics",
    "HeuristicsMaxNodes",
    "IPPreprocess",
    "LPMaxIterations",
    "LPOptimalityTolerance",
    "LPPreprocess",
    "NodeSelection",
    "ObjectiveImprovementThreshold",
    "OutputFcn",
    "PlotFcn",
    "RootLPAlgorithm",
    "RootLPMaxIterations",
};

// Letter case is ignored, so maxtime finds MaxTime.
bool same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// NaN fails under each rule, as its comparisons are false and Real tests for it.
bool meets(Rule rule, double v, double low, double high) {
    switch (rule) {
        case Rule::Positive:
            return v > 0;
        case Rule::PositiveInteger:
            // Inf passes as an integer. solve sets no limit for an infinite MaxFeasiblePoints and
            // clamps an infinite MaxNodes to the largest int.
            return v >= 1 && (std::isinf(v) || v == std::floor(v));
        case Rule::NonNegative:
            return v >= 0 && std::isfinite(v);
        case Rule::Fraction:
            return v >= 0 && v <= 1;
        case Rule::Range:
            return v >= low && v <= high;
        case Rule::Real:
            // Inf is allowed and means no cutoff: solve then leaves that setting alone.
            return !std::isnan(v) && v != -Options::kInf;
    }
    return false;
}

OptionError fault(const std::string& id, const std::string& message) { return {id, message}; }

}  // namespace

OptionError readOptions(const std::vector<OptionValue>& values, Options& options) {
    for (const OptionValue& value : values) {
        // A copy, because an alias replaces it. value.name keeps the user's spelling for the
        // messages about unsupported and unknown options.
        std::string name = value.name;
        for (const auto& a : kAliases)
            if (same(name, a.alias)) name = a.name;
        // optimset keeps every option it knows, most of them empty.
        if (value.kind == OptionValue::Empty) continue;

        if (same(name, "Display")) {
            if (value.kind != OptionValue::Text)
                return fault("intlinprog:options",
                             "Option Display must be 'off', 'none', 'final' or 'iter'.");
            if (same(value.text, "off") || same(value.text, "none"))
                options.display = Display::Off;
            else if (same(value.text, "final"))
                options.display = Display::Final;
            else if (same(value.text, "iter"))
                options.display = Display::Iter;
            else
                return fault("intlinprog:options",
                             "Option Display must be 'off', 'none', "
                             "'final' or 'iter'; it is '" +
                                 value.text + "'.");
            continue;
        }
        const NumericOption* option = nullptr;
        for (const NumericOption& o : kNumeric)
            if (same(name, o.name)) option = &o;
        if (option) {
            // The kind is tested first, so the text '10' is refused and not read as a number. The
            // message uses the table's name: a bad TolInteger is reported as IntegerTolerance.
            if (value.kind != OptionValue::Number ||
                !meets(option->rule, value.number, option->low, option->high))
                return fault("intlinprog:options", std::string("Option ") + option->name +
                                                       " must be " + option->wants + ".");
            options.*(option->field) = value.number;
            continue;
        }
        // These names get an identifier of their own, so a caller can tell them from misspelt
        // ones.
        for (const char* unsupported : kUnsupported)
            if (same(name, unsupported))
                return fault(
                    "intlinprog:unsupportedOption",
                    "Option '" + value.name + "' is not supported: CBC makes that choice itself.");
        return fault("intlinprog:unknownOption", "Unknown option '" + value.name + "'.");
    }
    return OptionError();
}

}  // namespace intlin

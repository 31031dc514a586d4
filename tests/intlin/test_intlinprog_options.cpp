// intlinprog's option names and values: what each takes and the fault of each kind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "intlin/intlinprog_options.h"

namespace {

using intlin::Options;
using intlin::OptionValue;

// Number and text each fill one payload field and set the matching kind. A case can thus pair a
// known name with the wrong kind, as Display with 1 or Threads with "4" do below.
OptionValue number(const char* name, double v) {
    OptionValue o;
    o.kind = OptionValue::Number;
    o.name = name;
    o.number = v;
    return o;
}

OptionValue text(const char* name, const char* v) {
    OptionValue o;
    o.kind = OptionValue::Text;
    o.name = name;
    o.text = v;
    return o;
}

// Sets nothing but the name, so kind and payload keep the defaults of OptionValue; the tests use
// it for an option that was given no value.
OptionValue empty(const char* name) {
    OptionValue o;
    o.name = name;
    return o;
}

TEST(IntlinprogOptions, NamesAliasesAndCaseReachTheirSettings) {
    Options o;
    // Names match whatever their case ("maxtime"), and older spellings land on the same fields:
    // TolGapRel sets relativeGapTolerance, MaxNumFeasPoints sets maxFeasiblePoints. The value
    // "FINAL" is matched without regard to case too. The last two entries are empty and must pass
    // without a fault, even MaxTme, which is an unknown option once it carries a value.
    const intlin::OptionError e = intlin::readOptions(
        {number("maxtime", 3), number("MaxNodes", 50), number("MaxNumFeasPoints", 2),
         number("TolGapRel", 0.01), number("AbsoluteGapTolerance", 0.5), number("TolInteger", 1e-6),
         number("ConstraintTolerance", 1e-7), number("ObjectiveCutOff", -4), number("Threads", 4),
         text("Display", "FINAL"), empty("TolX"), empty("MaxTme")},
        o);
    // An empty id means success. The check is an ASSERT because the fields below say nothing after
    // a fault.
    ASSERT_EQ(e.id, "") << e.message;
    EXPECT_EQ(o.maxTime, 3);
    EXPECT_EQ(o.maxNodes, 50);
    EXPECT_EQ(o.maxFeasiblePoints, 2);
    EXPECT_EQ(o.relativeGapTolerance, 0.01);
    EXPECT_EQ(o.absoluteGapTolerance, 0.5);
    EXPECT_EQ(o.integerTolerance, 1e-6);
    EXPECT_EQ(o.constraintTolerance, 1e-7);
    EXPECT_EQ(o.objectiveCutOff, -4);
    EXPECT_EQ(o.threads, 4);
    EXPECT_EQ(o.display, intlin::Display::Final);
}

TEST(IntlinprogOptions, DefaultsLeaveTheLayersOwnWhereMarked) {
    Options o;
    EXPECT_EQ(intlin::readOptions({}, o).id, "");
    EXPECT_EQ(o.maxTime, 7200);
    EXPECT_EQ(o.display, intlin::Display::Iter);
    // NaN marks a tolerance nobody set. It compares unequal to itself, so EXPECT_EQ could not
    // check it.
    EXPECT_TRUE(std::isnan(o.absoluteGapTolerance));
    EXPECT_TRUE(std::isnan(o.constraintTolerance));
    EXPECT_EQ(o.threads, 0);
}

struct BadOption {
    OptionValue value;
    const char* id;
    const char* message;
};

TEST(IntlinprogOptions, EachFaultIsNamed) {
    // Values sit on or just past a limit. NaN has a case of its own beside 0, since a plain v <= 0
    // test is false for NaN and would let it through. Display has two messages: a wrong kind gets
    // the bare list of choices, an unknown text is quoted as well.
    const BadOption cases[] = {
        {number("MaxTme", 1), "intlinprog:unknownOption", "Unknown option 'MaxTme'."},
        {text("CutGeneration", "none"), "intlinprog:unsupportedOption",
         "Option 'CutGeneration' is not supported: CBC makes that choice itself."},
        {number("MaxTime", 0), "intlinprog:options",
         "Option MaxTime must be a positive number of seconds."},
        {number("MaxTime", NAN), "intlinprog:options",
         "Option MaxTime must be a positive number of seconds."},
        {number("MaxNodes", 1.5), "intlinprog:options",
         "Option MaxNodes must be a positive integer."},
        {number("MaxFeasiblePoints", 0), "intlinprog:options",
         "Option MaxFeasiblePoints must be a positive integer or Inf."},
        {number("RelativeGapTolerance", 2), "intlinprog:options",
         "Option RelativeGapTolerance must be a number from 0 to 1."},
        {number("AbsoluteGapTolerance", INFINITY), "intlinprog:options",
         "Option AbsoluteGapTolerance must be a nonnegative number."},
        {number("IntegerTolerance", 0.1), "intlinprog:options",
         "Option IntegerTolerance must be a number from 1e-10 to 1e-3."},
        {number("ConstraintTolerance", 0), "intlinprog:options",
         "Option ConstraintTolerance must be a number from 1e-9 to 1e-3."},
        {number("ObjectiveCutOff", -INFINITY), "intlinprog:options",
         "Option ObjectiveCutOff must be a real number or Inf."},
        {text("Threads", "4"), "intlinprog:options", "Option Threads must be a positive integer."},
        {number("Display", 1), "intlinprog:options",
         "Option Display must be 'off', 'none', 'final' or 'iter'."},
        {text("Display", "iter-detailed"), "intlinprog:options",
         "Option Display must be 'off', 'none', 'final' or 'iter'; it is 'iter-detailed'."},
    };
    for (const BadOption& c : cases) {
        // Fresh options for each case, so no setting carries over from the case before.
        Options o;
        const intlin::OptionError e = intlin::readOptions({c.value}, o);
        EXPECT_EQ(e.id, c.id) << c.value.name;
        EXPECT_EQ(e.message, c.message) << c.value.name;
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>

#include "cpx/cpx_api.h"
#include "cpx/solver_params.h"
#include "tests/cpx/dense_model.h"

namespace {

using cpx::ParamType;

std::string errorText(int code) {
    char buf[CPXMESSAGEBUFSIZE] = "";
    CPXgeterrorstring(nullptr, code, buf);
    return buf;
}

struct Expected {
    int number;
    ParamType type;
    double def;
    double min;
    double max;
    double plain;  // a value inside the range that runs as given
};

// The documented numbers, types, defaults and ranges.
const Expected kTable[] = {
    {1035, ParamType::Int, 0, 0, 1, 1},
    {1039, ParamType::Double, 1e75, 0, 1e75, 0.25},
    {1067, ParamType::Int, 0, 0, 2147483647, 1},
    {2009, ParamType::Double, 1e-4, 0, 1, 0.5},
    {2008, ParamType::Double, 1e-6, 0, 1e75, 5e74},
    {2017, ParamType::Int, 2100000000, 0, 2147483647, 1},
    {2015, ParamType::Int, 2100000000, 1, 2147483647, 2},
    {2010, ParamType::Double, 1e-5, 0, 0.5, 1e-4},
    {1016, ParamType::Double, 1e-6, 1e-9, 1e-1, 1e-5},
    {1014, ParamType::Double, 1e-6, 1e-9, 1e-1, 1e-5},
    {2006, ParamType::Double, -1e75, -1e75, 1e75, -5e19},
    {2007, ParamType::Double, 1e75, -1e75, 1e75, 5e19},
    {1124, ParamType::Int, 0, 0, 2147483647, 1},
    {2012, ParamType::Int, 2, 0, 5, 1},
    {1030, ParamType::Int, 1, 0, 1, 0},
    {2058, ParamType::Int, 0, 0, 4, 1},
    {1020, ParamType::Int, 2100000000, 0, 2147483647, 1},
    {2027, ParamType::Double, 1e75, 0, 1e75, 0.25},
    {1065, ParamType::Double, 128, 0, 1e75, 0.25},
};

TEST(Params, TableMatchesDocumentedValues) {
    ASSERT_EQ(cpx::paramCount(), sizeof kTable / sizeof kTable[0]);
    for (const Expected& e : kTable) {
        const cpx::ParamInfo* info = cpx::findParam(e.number);
        ASSERT_NE(info, nullptr) << e.number;
        EXPECT_EQ(info->type, e.type) << e.number;
        EXPECT_EQ(info->defaultValue, e.def) << e.number;
        EXPECT_EQ(info->minValue, e.min) << e.number;
        EXPECT_EQ(info->maxValue, e.max) << e.number;
    }
}

TEST(Params, DefaultsSetAndReadBackAndRangeErrors) {
    cpxtest::Session s;
    for (const Expected& e : kTable) {
        SCOPED_TRACE(e.number);
        if (e.type == ParamType::Int) {
            int v = -7;
            ASSERT_EQ(CPXgetintparam(s.env, e.number, &v), 0);
            EXPECT_EQ(v, static_cast<int>(e.def));
            const int inside = static_cast<int>(e.plain);
            ASSERT_EQ(CPXsetintparam(s.env, e.number, inside), 0);
            ASSERT_EQ(CPXgetintparam(s.env, e.number, &v), 0);
            EXPECT_EQ(v, inside);
            EXPECT_EQ(CPXsetintparam(s.env, e.number, static_cast<int>(e.min) - 1),
                      CPXERR_PARAM_TOO_SMALL);
            if (e.max < 2147483647) {
                EXPECT_EQ(CPXsetintparam(s.env, e.number, static_cast<int>(e.max) + 1),
                          CPXERR_PARAM_TOO_BIG);
            }
            ASSERT_EQ(CPXgetintparam(s.env, e.number, &v), 0);
            EXPECT_EQ(v, inside) << "a refused value must leave the old one";
            // The other type's operations do not know the number.
            double d = 0;
            EXPECT_EQ(CPXsetdblparam(s.env, e.number, e.def), CPXERR_BAD_PARAM_NUM);
            EXPECT_EQ(CPXgetdblparam(s.env, e.number, &d), CPXERR_BAD_PARAM_NUM);
        } else {
            double v = -7;
            ASSERT_EQ(CPXgetdblparam(s.env, e.number, &v), 0);
            EXPECT_EQ(v, e.def);
            const double inside = e.plain;
            ASSERT_EQ(CPXsetdblparam(s.env, e.number, inside), 0);
            ASSERT_EQ(CPXgetdblparam(s.env, e.number, &v), 0);
            EXPECT_EQ(v, inside);
            EXPECT_EQ(CPXsetdblparam(s.env, e.number, e.min - 1e-10 - std::fabs(e.min)),
                      CPXERR_PARAM_TOO_SMALL);
            EXPECT_EQ(CPXsetdblparam(s.env, e.number, e.max * 2 + 1), CPXERR_PARAM_TOO_BIG);
            EXPECT_EQ(CPXsetdblparam(s.env, e.number, NAN), CPXERR_BAD_ARGUMENT);
            int i = 0;
            EXPECT_EQ(CPXsetintparam(s.env, e.number, 0), CPXERR_BAD_PARAM_NUM);
            EXPECT_EQ(CPXgetintparam(s.env, e.number, &i), CPXERR_BAD_PARAM_NUM);
        }
    }
}

// Values CBC cannot take run as the nearest it can, and read back so.
TEST(Params, ValuesCbcCannotTakeRunAndReadBackAsTheTableSays) {
    const double cap = cpx::threadCap();
    ASSERT_GE(cap, 1);
    ASSERT_LE(cap, 99) << "CBC reads 100 and more as mode flags";
    if (std::thread::hardware_concurrency() > 0) {
        EXPECT_LE(cap, std::thread::hardware_concurrency());
    }
    const struct {
        int number;
        double set, readBack;
    } kCases[] = {
        {1067, 0, 0},
        {1067, 1, 1},
        {1067, 2, std::min(2.0, cap)},
        {1067, 99, cap},
        {1067, 200, cap},
        {1067, 574, cap},
        {1067, 5000, cap},
        {1067, 2147483647, cap},
        {2010, 0, 0},
        {2010, 1e-4, 1e-4},
        {2010, 3e-3, 1e-4},
        {2010, 0.5, 1e-4},
        {1016, 1e-5, 1e-5},
        {1016, 1e-4, 1e-5},
        {1016, 0.1, 1e-5},
        {1014, 1e-3, 1e-3},
        {1014, 1e-2, 1e-3},
        {1014, 0.1, 1e-3},
        // Cutoffs: beyond the infinity on the open side none, on the closed side the infinity.
        {2007, 1e20, 1e75},
        {2007, 1e40, 1e75},
        {2007, 9.9e19, 9.9e19},
        {2007, -9.9e19, -9.9e19},
        {2007, -1e20, -1e20},
        {2007, -1e75, -1e20},
        {2006, -1e20, -1e75},
        {2006, -1e40, -1e75},
        {2006, -9.9e19, -9.9e19},
        {2006, 9.9e19, 9.9e19},
        {2006, 1e40, 1e20},
        {2006, 1e75, 1e20},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.number) + " set to " + std::to_string(c.set));
        cpxtest::Session s;
        if (cpx::findParam(c.number)->type == ParamType::Int) {
            int v = -7;
            ASSERT_EQ(CPXsetintparam(s.env, c.number, static_cast<int>(c.set)), 0);
            ASSERT_EQ(CPXgetintparam(s.env, c.number, &v), 0);
            EXPECT_EQ(v, c.readBack);
        } else {
            double v = -7;
            ASSERT_EQ(CPXsetdblparam(s.env, c.number, c.set), 0);
            ASSERT_EQ(CPXgetdblparam(s.env, c.number, &v), 0);
            EXPECT_EQ(v, c.readBack);
        }
    }
}

// 0, the default, runs as many threads as the process may use, up to the automatic cap; a
// count set by the user runs as set (already capped above).
TEST(Params, ThreadsRunAutomaticUnlessSet) {
    const int cap = cpx::threadCap();
    EXPECT_EQ(cpx::threadsToRun(0), std::min(cap, cpx::kAutomaticThreads));
    EXPECT_GE(cpx::threadsToRun(0), 1);
    EXPECT_EQ(cpx::threadsToRun(1), 1);
    EXPECT_EQ(cpx::threadsToRun(2), 2);
    EXPECT_EQ(cpx::threadsToRun(cap), cap);
}

TEST(Params, RefusalTextNamesTheParameterAndWhatItTakes) {
    cpxtest::Session s;
    auto text = [&s](int code) {
        char buf[CPXMESSAGEBUFSIZE] = "";
        CPXgeterrorstring(s.env, code, buf);
        return std::string(buf);
    };
    EXPECT_EQ(CPXsetintparam(s.env, CPX_PARAM_MIPDISPLAY, 7), CPXERR_PARAM_TOO_BIG);
    EXPECT_EQ(text(CPXERR_PARAM_TOO_BIG),
              "CPLEX Error  1015: Parameter value too big. 2012 (MIP display level) takes 0 to "
              "5, not 7.\n");
    EXPECT_EQ(CPXsetintparam(s.env, CPX_PARAM_THREADS, -1), CPXERR_PARAM_TOO_SMALL);
    EXPECT_EQ(text(CPXERR_PARAM_TOO_SMALL),
              "CPLEX Error  1014: Parameter value too small. 1067 (threads) takes 0 to "
              "2147483647, not -1.\n");
    EXPECT_EQ(CPXsetdblparam(s.env, CPX_PARAM_EPRHS, 0), CPXERR_PARAM_TOO_SMALL);
    EXPECT_EQ(text(CPXERR_PARAM_TOO_SMALL),
              "CPLEX Error  1014: Parameter value too small. 1016 (feasibility tolerance) takes "
              "1e-09 to 0.1, not 0.\n");
    EXPECT_EQ(CPXsetdblparam(s.env, CPX_PARAM_TILIM, 2e75), CPXERR_PARAM_TOO_BIG);
    EXPECT_EQ(text(CPXERR_PARAM_TOO_BIG),
              "CPLEX Error  1015: Parameter value too big. 1039 (time limit, seconds) takes 0 to "
              "1e+75, not 2e+75.\n");
    EXPECT_EQ(CPXsetdblparam(s.env, CPX_PARAM_EPGAP, NAN), CPXERR_BAD_ARGUMENT);
    EXPECT_EQ(text(CPXERR_BAD_ARGUMENT),
              "CPLEX Error  1003: Invalid argument. 2009 (relative MIP gap) takes 0 to 1, not "
              "NaN.\n");
    EXPECT_EQ(CPXsetintparam(s.env, CPX_PARAM_EPGAP, 0), CPXERR_BAD_PARAM_NUM);
    EXPECT_EQ(text(CPXERR_BAD_PARAM_NUM),
              "CPLEX Error  1013: Bad parameter number. 2009 (relative MIP gap) is a double "
              "parameter, not an int one.\n");
    EXPECT_EQ(CPXsetdblparam(s.env, 4242, 0), CPXERR_BAD_PARAM_NUM);
    EXPECT_EQ(text(CPXERR_BAD_PARAM_NUM),
              "CPLEX Error  1013: Bad parameter number. No parameter has the number 4242.\n");
    // The detail belongs to the last operation only, and to its code.
    EXPECT_EQ(text(CPXERR_PARAM_TOO_BIG), "CPLEX Error  1015: Parameter value too big.\n");
    ASSERT_EQ(CPXsetintparam(s.env, CPX_PARAM_MIPDISPLAY, 3), 0);
    EXPECT_EQ(text(CPXERR_BAD_PARAM_NUM), "CPLEX Error  1013: Bad parameter number.\n");
}

TEST(Params, UnknownNumbersAndBadHandles) {
    cpxtest::Session s;
    int i = 0;
    double d = 0;
    for (int number : {0, 2, -1, 1013, 9999}) {
        EXPECT_EQ(CPXsetintparam(s.env, number, 1), CPXERR_BAD_PARAM_NUM) << number;
        EXPECT_EQ(CPXgetintparam(s.env, number, &i), CPXERR_BAD_PARAM_NUM) << number;
        EXPECT_EQ(CPXsetdblparam(s.env, number, 1), CPXERR_BAD_PARAM_NUM) << number;
        EXPECT_EQ(CPXgetdblparam(s.env, number, &d), CPXERR_BAD_PARAM_NUM) << number;
    }
    EXPECT_EQ(CPXsetintparam(nullptr, CPX_PARAM_SCRIND, 1), CPXERR_NO_ENVIRONMENT);
    EXPECT_EQ(CPXgetintparam(s.env, CPX_PARAM_SCRIND, nullptr), CPXERR_NULL_POINTER);
    // Each environment keeps its own values.
    cpxtest::Session other;
    ASSERT_EQ(CPXsetintparam(s.env, CPX_PARAM_MIPDISPLAY, 4), 0);
    ASSERT_EQ(CPXgetintparam(other.env, CPX_PARAM_MIPDISPLAY, &i), 0);
    EXPECT_EQ(i, 2);
}

TEST(ErrorStrings, TextsForParameterErrorsAndUnknownCodes) {
    EXPECT_EQ(errorText(1013), "CPLEX Error  1013: Bad parameter number.\n");
    EXPECT_EQ(errorText(1014), "CPLEX Error  1014: Parameter value too small.\n");
    EXPECT_EQ(errorText(1015), "CPLEX Error  1015: Parameter value too big.\n");
    char buf[CPXMESSAGEBUFSIZE];
    EXPECT_EQ(CPXgeterrorstring(nullptr, 1013, buf), buf);
    // An unknown code still leaves a printable text, but reports that it has none.
    EXPECT_EQ(CPXgeterrorstring(nullptr, 4242, buf), nullptr);
    EXPECT_STREQ(buf, "CPLEX Error  4242: Unknown error code.\n");
}

}  // namespace

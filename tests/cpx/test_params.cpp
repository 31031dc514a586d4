#include <gtest/gtest.h>

#include <string>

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
};

// The documented numbers, types, defaults and ranges.
const Expected kTable[] = {
    {1035, ParamType::Int, 0, 0, 1},
    {1039, ParamType::Double, 1e75, 0, 1e75},
    {1067, ParamType::Int, 0, 0, 2147483647},
    {2009, ParamType::Double, 1e-4, 0, 1},
    {2008, ParamType::Double, 1e-6, 0, 1e75},
    {2017, ParamType::Int, 2100000000, 0, 2147483647},
    {2015, ParamType::Int, 2100000000, 1, 2147483647},
    {2010, ParamType::Double, 1e-5, 0, 0.5},
    {1016, ParamType::Double, 1e-6, 1e-9, 1e-1},
    {1014, ParamType::Double, 1e-6, 1e-9, 1e-1},
    {2006, ParamType::Double, -1e75, -1e75, 1e75},
    {2007, ParamType::Double, 1e75, -1e75, 1e75},
    {1124, ParamType::Int, 0, 0, 2147483647},
    {2012, ParamType::Int, 2, 0, 5},
    {1030, ParamType::Int, 1, 0, 1},
    {2058, ParamType::Int, 0, 0, 4},
    {1020, ParamType::Int, 2100000000, 0, 2147483647},
    {2027, ParamType::Double, 1e75, 0, 1e75},
    {1065, ParamType::Double, 128, 0, 1e75},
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
            int inside = static_cast<int>(e.max == 1 ? 1 : e.min + 1);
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
            double inside = (e.min + e.max) / 2 == 0 ? 0.25 : e.min / 2 + e.max / 2;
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

/*
 * Checks how doubles are turned into text, first through shortestText and wholeText alone, then
 * through the callers whose output shows such texts: the MPS writer, the parameter refusal
 * messages and CBC's command line. Expected texts are compared character by character, so a
 * different exponent form fails even when the number would read back equal. A table pins chosen
 * values, and a randomised test compares shortestText with a plain printf search. The last tests
 * go through a Session and look for the texts in a written file or a captured log.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cpx/cpx_api.h"
#include "cpx/error_text.h"
#include "cpx/number_text.h"
#include "tests/cpx/dense_model.h"
#include "tests/support/scratch_folder.h"

namespace {

using cpxtest::DenseModel;
using cpxtest::Session;
using testsupport::fileContents;

// The smallest positive double. Its shortest text is 5e-324, because a single digit is already
// enough to read the same value back.
constexpr double kDenormal = 4.9406564584124654e-324;
constexpr double kSmallestNormal = 2.2250738585072014e-308;

// Each value with the text the MPS file, the error texts and CBC's command line have always
// carried for it.
TEST(NumberText, ShortestAndWholeTexts) {
    struct Case {
        double v;
        const char* shortest;
        const char* whole;
    };
    const Case cases[] = {
        {1, "1", "1"},
        {-0.0, "-0", "-0"},
        {0, "0", "0"},
        {1e-9, "1e-09", "0"},
        {2147483647, "2147483647", "2147483647"},
        {0.1, "0.1", "0"},
        {0.3, "0.3", "0"},
        {1.0 / 3, "0.3333333333333333", "0"},
        {-2.5, "-2.5", "-2"},
        {100, "1e+02", "100"},
        {120, "1.2e+02", "120"},
        {123456.5, "123456.5", "123456"},
        {999999, "999999", "999999"},
        {1e6, "1e+06", "1000000"},
        {1e15, "1e+15", "1000000000000000"},
        {1e16, "1e+16", "10000000000000000"},
        {1e20, "1e+20", "100000000000000000000"},
        {1e75, "1e+75", nullptr},
        {1e300, "1e+300", nullptr},
        {-1e300, "-1e+300", nullptr},
        {DBL_MAX, "1.7976931348623157e+308", nullptr},
        {1e-20, "1e-20", "0"},
        {kSmallestNormal, "2.2250738585072014e-308", "0"},
        {1e-310, "1e-310", "0"},
        {kDenormal, "5e-324", "0"},
        {INFINITY, "inf", "inf"},
        {-INFINITY, "-inf", "-inf"},
        {NAN, "nan", "nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortest);
        EXPECT_EQ(cpx::shortestText(c.v), c.shortest);
        // A null whole text means that wholeText is not compared for this value; the large
        // magnitudes from 1e75 up use it.
        if (c.whole) {
            EXPECT_EQ(cpx::wholeText(c.v), c.whole);
        }
    }
    // Every digit of a large whole number, none cut off.
    EXPECT_EQ(cpx::wholeText(DBL_MAX).size(), 309u);
}

// printf's own search, the way the texts were made before: the fewest %.*g digits that read
// back.
std::string printfShortest(double v) {
    char text[40];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        // Stops at the first precision that survives the round trip. For 120, one digit gives
        // 1e+02, which reads back as 100, so two digits are tried and 1.2e+02 is kept. Seventeen
        // digits are enough for any finite double, so the loop's upper limit loses nothing.
        if (std::strtod(text, nullptr) == v) break;
    }
    return text;
}

TEST(NumberText, ShortestTextIsPrintfsOnAnyDouble) {
    // Fixed seeds make each run test the same values, so a failure can be repeated. Odd rounds
    // draw from bits, even rounds from picks: a whole number from -1000000 to 1000000 divided by a
    // power of ten from 10^0 to 10^11.
    std::mt19937_64 bits(20261223);
    std::mt19937_64 picks(7);
    for (int k = 0; k < 20000; ++k) {
        double v;
        if (k % 2) {
            // Any bit pattern: denormals, huge and tiny values, NaNs.
            const uint64_t b = bits();
            // Copying the bytes reinterprets the pattern as a double without breaking the aliasing
            // rules.
            std::memcpy(&v, &b, sizeof v);
        } else {
            // Short decimals, where rounding to few digits decides.
            v = static_cast<double>(static_cast<int64_t>(picks() % 2000001) - 1000000) /
                std::pow(10.0, static_cast<double>(picks() % 12));
        }
        if (std::isnan(v)) continue;  // "nan" or "-nan" alike
        // The hexadecimal form in the failure message identifies the double exactly, whatever the
        // decimal texts say.
        ASSERT_EQ(cpx::shortestText(v), printfShortest(v)) << std::hexfloat << v;
    }
}

// The number fields of an MPS file: integral values below 1e15 as plain digits, the others as
// their shortest text.
TEST(NumberText, MpsFileFields) {
    struct Case {
        double v;
        const char* field;
    };
    const Case cases[] = {
        {1, "1"},        {0.1, "0.1"},          {1e-9, "1e-09"}, {2147483647, "2147483647"},
        {120, "120"},    {-2.5, "-2.5"},        {1e15, "1e+15"}, {1e14, "100000000000000"},
        {1e19, "1e+19"}, {kDenormal, "5e-324"}, {1e6, "1000000"}};
    DenseModel m;
    m.rows.emplace_back();
    // Each value becomes the coefficient of its own column in the single row. The zero objective
    // coefficients leave that row's entry as the one to look for.
    for (const Case& c : cases) {
        m.c.push_back(0);
        m.rows[0].push_back(c.v);
    }
    // A column fixed at -0.0 keeps its sign in its FX bound.
    m.c.push_back(0);
    m.rows[0].push_back(1);
    m.rhs = {1};
    // The bound vectors take their length from m.c, so they are filled after the last column is
    // added; back() then refers to the fixed column.
    m.lb.assign(m.c.size(), 0.0);
    m.ub.assign(m.c.size(), cpxtest::kInf);
    m.lb.back() = -0.0;
    m.ub.back() = -0.0;
    const testsupport::ScratchFolder folder("number_text");
    const std::string path = folder.file("fields.mps");
    {
        Session s;
        ASSERT_EQ(m.load(s.env, s.lp), 0);
        ASSERT_EQ(CPXwriteprob(s.env, s.lp, path.c_str(), "MPS"), 0);
    }
    const std::string text = fileContents(path);
    for (size_t j = 0; j < std::size(cases); ++j) {
        char line[80];
        // Columns are named from C1, so cases[1] is looked up as C2, padded to eight places, then
        // R1 and 0.1. The newline in the pattern rejects a field with extra digits.
        std::snprintf(line, sizeof line, "    %-8s  R1        %s\n",
                      ("C" + std::to_string(j + 1)).c_str(), cases[j].field);
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    // With eleven cases the fixed column is C12.
    const std::string fixed = " FX BND       C" + std::to_string(std::size(cases) + 1) + "  ";
    EXPECT_NE(text.find(fixed), std::string::npos) << text;
    // The search starts at the FX entry, so a -0 earlier in the file cannot satisfy it.
    EXPECT_NE(text.find(" -0\n", text.find(fixed)), std::string::npos) << text;
}

TEST(NumberText, ParameterRefusals) {
    const std::string head =
        "Parameter value too big. 1016 (feasibility tolerance) takes 1e-09 to 0.1, not ";
    struct Case {
        double v;
        const char* shown;
    };
    // NaN is spelled "NaN" in a refusal, unlike the "nan" that shortestText gives.
    const Case cases[] = {
        {2147483647, "2147483647"}, {0.3, "0.3"}, {INFINITY, "inf"}, {NAN, "NaN"}};
    for (const Case& c : cases)
        EXPECT_EQ(cpx::paramRefusalText(CPXERR_PARAM_TOO_BIG, CPX_PARAM_EPRHS,
                                        cpx::ParamType::Double, c.v),
                  head + c.shown + ".");
    EXPECT_EQ(cpx::paramRefusalText(CPXERR_PARAM_TOO_SMALL, CPX_PARAM_EPRHS, cpx::ParamType::Double,
                                    kDenormal),
              "Parameter value too small. 1016 (feasibility tolerance) takes 1e-09 to 0.1, not "
              "5e-324.");
}

// The handle is the string registered with CPXsetlogfunction; each call appends, so the whole log
// builds up in order.
void collect(void* handle, const char* line) { *static_cast<std::string*>(handle) += line; }

// CBC's command line, as its log shows it: doubles short, integer limits in plain digits.
TEST(NumberText, CbcCommandLine) {
    Session s;
    std::string log;
    ASSERT_EQ(CPXsetlogfunction(s.env, &log, collect), 0);
    ASSERT_EQ(CPXsetintparam(s.env, CPX_PARAM_SCRIND, 1), 0);
    ASSERT_EQ(CPXsetintparam(s.env, CPX_PARAM_THREADS, 1), 0);
    ASSERT_EQ(CPXsetintparam(s.env, CPX_PARAM_NODELIM, 2147483647), 0);
    ASSERT_EQ(CPXsetdblparam(s.env, CPX_PARAM_TILIM, 120), 0);
    ASSERT_EQ(CPXsetdblparam(s.env, CPX_PARAM_EPGAP, 0.1), 0);
    ASSERT_EQ(CPXsetdblparam(s.env, CPX_PARAM_CUTUP, 1e15), 0);
    DenseModel m;
    m.c = {-1, -1};
    m.rows = {{2, 3}};
    m.rhs = {12.5};
    m.ctype = "II";
    ASSERT_EQ(m.load(s.env, s.lp), 0);
    ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
    const size_t from = log.find("command line - ");
    ASSERT_NE(from, std::string::npos) << log;
    // The added space lets the last argument match too. Spaces on both sides of each pattern make
    // it match whole arguments, so a longer number with the same beginning fails.
    const std::string line = log.substr(from, log.find('\n', from) - from) + " ";
    for (const char* arg : {" -ratioGap 0.1 ", " -allowableGap 1e-06 ", " -integerTolerance 1e-07 ",
                            " -primalTolerance 1e-07 ", " -maxNodes 2147483647 ",
                            " -seconds 1.2e+02 ", " -cutoff 1e+15 "})
        EXPECT_NE(line.find(arg), std::string::npos) << arg << " in " << line;
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <CoinMpsIO.hpp>
#include <CoinPackedMatrix.hpp>

#include "cpx/cpx_api.h"
#include "tests/cpx/dense_model.h"

namespace {

using cpxtest::DenseModel;
using cpxtest::kInf;
using cpxtest::Session;

// A maximisation with every kind of row, column type and bound: R rows both ways, binary,
// general integer with and without bounds (fractional ones too), free, fixed and empty
// columns.
DenseModel mixedModel() {
    DenseModel m;
    m.sense = CPX_MAX;
    m.c = {3, 2, -1, 0.1, 1, 0, 2.5};
    m.rows = {{1, 1, 1, 0, 0, 0, 0},
              {1, -1, 0, 2, 0, 0, 1},
              {0, 1, 0, 1, 1, 0, 0},
              {1, 0, 0, 0, 1, 0, 0},
              {0, 0, 1, 1, 0, 0, 0}};
    m.rhs = {10, 2, 1, 3, 1};
    m.rowsense = "LGRRE";
    m.rngval = {0, 0, 4, -2.5, 0};
    m.lb = {0, -5.5, -kInf, 0, 1, 0, 2};
    m.ub = {kInf, 7.5, kInf, 4.5, 1, 0, 2};
    m.ctype = "IIBCICI";
    return m;
}

// Unique per process: ctest runs the tests of this file side by side.
std::string tempPath(const char* stem) {
    return ::testing::TempDir() + "cpx_" + std::to_string(getpid()) + "_" + stem;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

double solveWithLayer(const DenseModel& m) {
    Session s;
    EXPECT_EQ(m.load(s.env, s.lp), 0);
    EXPECT_EQ(CPXmipopt(s.env, s.lp), 0);
    double obj = NAN;
    EXPECT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
    return obj;
}

TEST(Mps, CoinReaderGetsTheSameModelBack) {
    DenseModel m = mixedModel();
    std::string path = tempPath("mixed.mps");
    {
        Session s;
        ASSERT_EQ(m.load(s.env, s.lp), 0);
        ASSERT_EQ(CPXwriteprob(s.env, s.lp, path.c_str(), "MPS"), 0);
    }
    CoinMpsIO io;
    io.messageHandler()->setLogLevel(0);
    int errors = io.readMps(path.c_str(), "");
    std::string text = readFile(path);
    std::remove(path.c_str());
    ASSERT_EQ(errors, 0) << text;
    EXPECT_STREQ(io.getProblemName(), "test_problem");
    ASSERT_EQ(io.getNumCols(), 7);
    ASSERT_EQ(io.getNumRows(), 5);
    const double inf = io.getInfinity();
    auto same = [inf](double got, double want) {
        return std::isinf(want) ? (want > 0 ? got >= inf : got <= -inf) : got == want;
    };
    // Binary columns read back as integers held to [0, 1]; integer columns with their bounds
    // rounded inward (GLPK refuses fractional ones), which keeps every integer point.
    const double lo[] = {0, -5, 0, 0, 1, 0, 2}, up[] = {kInf, 7, 1, 4.5, 1, 0, 2};
    for (int j = 0; j < 7; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(io.isInteger(j), m.ctype[j] != 'C');
        EXPECT_TRUE(same(io.getColLower()[j], lo[j])) << io.getColLower()[j];
        EXPECT_TRUE(same(io.getColUpper()[j], up[j])) << io.getColUpper()[j];
        // MPS has no sense that both readers know: a maximisation is written negated.
        EXPECT_EQ(io.getObjCoefficients()[j], -m.c[j]);
    }
    const double rlo[] = {-kInf, 2, 1, 0.5, 1}, rup[] = {10, kInf, 5, 3, 1};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(same(io.getRowLower()[i], rlo[i])) << io.getRowLower()[i];
        EXPECT_TRUE(same(io.getRowUpper()[i], rup[i])) << io.getRowUpper()[i];
    }
    const CoinPackedMatrix* a = io.getMatrixByCol();
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 7; ++j) EXPECT_EQ(a->getCoefficient(i, j), m.rows[i][j]);
}

TEST(Mps, ValuesKeepFullPrecision) {
    DenseModel m;
    m.c = {0.1 + 0.2, 1.0 / 3};
    m.rows = {{std::sqrt(2.0), 1e-7}};
    m.rhs = {123456.789012345};
    m.rowsense = "G";
    std::string path = tempPath("precise.mps");
    {
        Session s;
        ASSERT_EQ(m.load(s.env, s.lp), 0);
        ASSERT_EQ(CPXwriteprob(s.env, s.lp, path.c_str(), nullptr), 0) << "type from the .mps";
        EXPECT_EQ(CPXwriteprob(s.env, s.lp, path.c_str(), "LP"), CPXERR_BAD_FILETYPE);
        EXPECT_EQ(CPXwriteprob(s.env, s.lp, "/nonexistent-dir/x.mps", "MPS"),
                  CPXERR_FAIL_OPEN_WRITE);
    }
    CoinMpsIO io;
    io.messageHandler()->setLogLevel(0);
    int errors = io.readMps(path.c_str(), "");
    std::remove(path.c_str());
    ASSERT_EQ(errors, 0);
    EXPECT_EQ(io.getObjCoefficients()[0], m.c[0]);
    EXPECT_EQ(io.getObjCoefficients()[1], m.c[1]);
    EXPECT_EQ(io.getMatrixByCol()->getCoefficient(0, 0), m.rows[0][0]);
    EXPECT_EQ(io.getRowLower()[0], m.rhs[0]);
}

// Runs a command and returns its standard output.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

double numberAfter(const std::string& text, const std::string& key) {
    size_t at = text.find(key);
    if (at == std::string::npos) return NAN;
    return std::strtod(text.c_str() + at + key.size(), nullptr);
}

class SolversReadTheFile : public ::testing::Test {
protected:
    void SetUp() override {
        model_ = mixedModel();
        expected_ = solveWithLayer(model_);
        path_ = tempPath("for_solvers.mps");
        Session s;
        ASSERT_EQ(model_.load(s.env, s.lp), 0);
        ASSERT_EQ(CPXwriteprob(s.env, s.lp, path_.c_str(), "MPS"), 0);
    }
    void TearDown() override {
        std::remove(path_.c_str());
        std::remove(tempPath("glpk.txt").c_str());
    }
    DenseModel model_;
    double expected_ = NAN;
    std::string path_;
};

TEST_F(SolversReadTheFile, CbcSolvesItToTheSameOptimum) {
    if (std::string(CBC_CLI).empty()) GTEST_SKIP() << "no cbc program";
    std::string out = run(std::string(CBC_CLI) + " " + path_ + " -solve -quit 2>&1");
    ASSERT_NE(out.find("Optimal solution found"), std::string::npos) << out;
    EXPECT_NEAR(numberAfter(out, "Objective value:"), -expected_, 1e-6) << out;
}

TEST_F(SolversReadTheFile, GlpkSolvesItToTheSameOptimumInBothFormats) {
    if (std::string(GLPSOL).empty()) GTEST_SKIP() << "no glpsol program";
    for (const char* format : {"--mps", "--freemps"}) {
        std::string report = tempPath("glpk.txt");
        std::string out = run(std::string(GLPSOL) + " " + format + " " + path_ + " -o " + report +
                              " 2>&1");
        std::string text = readFile(report);
        EXPECT_NE(text.find("INTEGER OPTIMAL"), std::string::npos) << format << out << text;
        EXPECT_NEAR(numberAfter(text, "obj = "), -expected_, 1e-6) << format << text;
        // The fixed format keeps eight places of the name.
        EXPECT_NE(text.find(std::string(format) == "--mps" ? "test_pro" : "test_problem"),
                  std::string::npos)
            << format << text;
    }
}

}  // namespace

#include <gtest/gtest.h>
#include <unistd.h>

#include <CoinMpsIO.hpp>
#include <CoinPackedMatrix.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "cpx/cpx_api.h"
#include "mps/mps_model.h"
#include "tests/cpx/dense_model.h"
#include "tests/support/scratch_folder.h"

namespace {

using cpxtest::DenseModel;
using cpxtest::kInf;
using cpxtest::Session;
using testsupport::fileContents;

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

// In a folder of this process's own: ctest runs the tests of this file side by side.
std::string tempPath(const char* stem) {
    static const testsupport::ScratchFolder folder("cpx_mps");
    return folder.file(stem);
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
    std::string text = fileContents(path);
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
        std::string out =
            run(std::string(GLPSOL) + " " + format + " " + path_ + " -o " + report + " 2>&1");
        std::string text = fileContents(report);
        EXPECT_NE(text.find("INTEGER OPTIMAL"), std::string::npos) << format << out << text;
        EXPECT_NEAR(numberAfter(text, "obj = "), -expected_, 1e-6) << format << text;
        // The fixed format keeps eight places of the name.
        EXPECT_NE(text.find(std::string(format) == "--mps" ? "test_pro" : "test_problem"),
                  std::string::npos)
            << format << text;
    }
}

// One column's bounds as a reader took them from the file; refused when it would not read it.
struct ReadBounds {
    bool refused = false;
    double lo = NAN, up = NAN;
    bool integer = false;
    std::string note;  // why it was refused, or the reader's words
};

// Files hold 1e+30 for infinity; GLPK takes it for a number, the COIN readers for infinity.
double infinite(double v) {
    if (v >= 1e30) return kInf;
    if (v <= -1e30) return -kInf;
    return v;
}

ReadBounds readWithOurReader(const std::string& path) {
    ReadBounds r;
    mps::MpsModel model;
    if (!mps::readMpsModel(path, model, r.note)) {
        r.refused = true;
        return r;
    }
    r.lo = model.lb.at(0);
    r.up = model.ub.at(0);
    r.integer = model.vartype.at(0) != 'C';
    return r;
}

// The cbc program's verdict on the one-column model: its optimum, +-inf when unbounded, NaN
// when infeasible.
double cbcOptimum(const std::string& out, int direction) {
    for (const char* key : {"Objective value:", "Optimal objective "}) {
        size_t at = out.find(key);
        if (at != std::string::npos)
            return infinite(std::strtod(out.c_str() + at + std::strlen(key), nullptr));
    }
    if (out.find("nbounded") != std::string::npos ||
        out.find("Dual infeasible") != std::string::npos)
        return direction * kInf;
    return NAN;
}

// What the cbc program read: the column's type from its statistics, its bounds as the optima
// of x minimised and maximised (the file's objective is x, its one row empty).
ReadBounds readWithCbc(const std::string& path) {
    ReadBounds r;
    const std::string cbc = std::string(CBC_CLI) + " " + path;
    r.note = run(cbc + " -stat -quit 2>&1");
    if (r.note.find("errors on input") != std::string::npos) {
        r.refused = true;
        return r;
    }
    r.integer = r.note.find("Original problem has 1 integers") != std::string::npos;
    r.lo = cbcOptimum(run(cbc + " -min -solve -quit 2>&1"), -1);
    r.up = cbcOptimum(run(cbc + " -max -solve -quit 2>&1"), 1);
    return r;
}

// What glpsol read, from the column's line of the GLPK model file it writes ("j 1 [c|i] type
// values"; a column without a line is continuous in [0, inf) in an LP, binary in a MIP).
ReadBounds readWithGlpk(const std::string& path) {
    ReadBounds r;
    const std::string written = path + ".glp";
    std::remove(written.c_str());
    r.note = run(std::string(GLPSOL) + " --mps " + path + " --check --wglp " + written + " 2>&1");
    std::ifstream in(written);
    if (!in) {
        r.refused = true;
        return r;
    }
    std::string line, problemKind = "lp";
    r.lo = 0;
    r.up = kInf;
    bool listed = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string tag, kind, type;
        words >> tag;
        if (tag == "p") words >> problemKind;
        if (tag != "j") continue;
        int column = 0;
        words >> column >> kind;
        if (column != 1) continue;
        listed = true;
        if (kind == "c" || kind == "i") {
            r.integer = kind == "i";
            words >> type;
        } else {
            type = kind;
        }
        double a = NAN, b = NAN;
        words >> a >> b;
        if (type == "f") r.lo = -kInf, r.up = kInf;
        if (type == "l") r.lo = a, r.up = kInf;
        if (type == "u") r.lo = -kInf, r.up = a;
        if (type == "d") r.lo = a, r.up = b;
        if (type == "s") r.lo = r.up = a;
    }
    if (!listed && problemKind == "mip") r.integer = true, r.up = 1;
    r.lo = infinite(r.lo);
    r.up = infinite(r.up);
    std::remove(written.c_str());
    return r;
}

// Every kind of bound pair, each written alone and read back by our reader, cbc and glpsol.
// Integer columns keep their integer points (bounds rounded inward, binary ones held to
// [0, 1]). Crossing bounds (lo > up) make the COIN readers refuse the file, which beats
// reading another model; glpsol reads them as written.
TEST(Mps, EveryBoundPairReadsBackTheSameEverywhere) {
    if (std::string(CBC_CLI).empty() || std::string(GLPSOL).empty())
        GTEST_SKIP() << "needs the cbc and glpsol programs";
    struct Case {
        char ctype;
        double lb, ub;  // as the layer gets them
        double lo, up;  // as every reader must read them
    };
    const Case kCases[] = {
        {'C', 0, kInf, 0, kInf},
        {'C', -kInf, kInf, -kInf, kInf},
        {'C', -kInf, 5, -kInf, 5},
        {'C', -kInf, -1, -kInf, -1},
        {'C', -3, kInf, -3, kInf},
        {'C', 2, kInf, 2, kInf},
        {'C', 0, 5, 0, 5},
        {'C', 0, -1, 0, -1},  // was written as UP alone, read as [-inf, -1]
        {'C', -2, -1, -2, -1},
        {'C', 1.5, 2.5, 1.5, 2.5},
        {'C', 5, 3, 5, 3},
        {'C', 4, 4, 4, 4},
        {'C', -4, -4, -4, -4},
        {'C', 0, 0, 0, 0},
        {'C', kInf, kInf, kInf, kInf},
        {'C', -kInf, -kInf, -kInf, -kInf},
        {'C', kInf, 5, kInf, 5},
        {'C', 0, -kInf, 0, -kInf},
        {'I', 0, kInf, 0, kInf},
        {'I', -kInf, kInf, -kInf, kInf},
        {'I', -kInf, -1, -kInf, -1},
        {'I', 0, 1, 0, 1},
        {'I', 0, -1, 0, -1},
        {'I', -2, -1, -2, -1},
        {'I', -5.5, 7.5, -5, 7},
        {'I', 0.2, 0.8, 1, 0},
        {'I', 3, 3, 3, 3},
        {'I', 2.5, 2.5, 3, 2},
        {'B', 0, kInf, 0, 1},
        {'B', -kInf, kInf, 0, 1},
        {'B', 1, 1, 1, 1},
        {'B', 0, 0, 0, 0},
        {'B', 2, kInf, 2, 1},
        {'B', -1, -1, 0, -1},
    };
    int index = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(1, c.ctype) + " [" + std::to_string(c.lb) + ", " +
                     std::to_string(c.ub) + "]");
        DenseModel m;
        m.c = {1};
        m.rows = {{0}};
        m.rhs = {10};
        m.lb = {c.lb};
        m.ub = {c.ub};
        m.ctype = std::string(1, c.ctype);
        const std::string path = tempPath(("bounds" + std::to_string(index++) + ".mps").c_str());
        {
            Session s;
            ASSERT_EQ(m.load(s.env, s.lp), 0);
            ASSERT_EQ(CPXwriteprob(s.env, s.lp, path.c_str(), "MPS"), 0);
        }
        const std::string text = fileContents(path);
        const bool crossing = c.lo > c.up;
        const struct {
            const char* reader;
            ReadBounds read;
            bool refuses;
        } kReads[] = {{"our reader", readWithOurReader(path), crossing},
                      {"cbc", readWithCbc(path), crossing},
                      {"glpsol", readWithGlpk(path), false}};
        for (const auto& r : kReads) {
            SCOPED_TRACE(r.reader);
            EXPECT_EQ(r.read.refused, r.refuses) << r.read.note << text;
            if (r.read.refused) continue;
            if (r.refuses) {
                ADD_FAILURE() << "read as [" << r.read.lo << ", " << r.read.up << "]";
                continue;
            }
            // cbc's statistics count no fixed column as integer.
            if (c.lo != c.up || std::string(r.reader) != "cbc") {
                EXPECT_EQ(r.read.integer, c.ctype != 'C') << text;
            }
            EXPECT_EQ(r.read.lo, c.lo) << text;
            EXPECT_EQ(r.read.up, c.up) << text;
        }
        std::remove(path.c_str());
    }
}

}  // namespace

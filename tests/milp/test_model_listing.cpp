#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "milp/model_listing.h"
#include "tests/cpx/dense_model.h"
#include "tests/solver_run/milp_fixture.h"

namespace korvane {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A small model with every row sense, both range signs, left-out coefficients (0, -0, NaN),
// an infinite coefficient, infinite bounds and all three column types.
constexpr int kRows = 7, kCols = 3;
cpxtest::DenseModel listedModel() {
    cpxtest::DenseModel m;
    m.sense = 1;
    // Row by row, for readability; columnMajor() gives the host's layout.
    m.rows = {
        {1, -2, 0},        // L
        {1, -2, 0},        // G
        {1, -2, 0},        // E
        {1, -2, 0},        // R, range -3
        {0, kNaN, 0},      // R, range 2: no coefficients left
        {-0.0, 3, 0.5},    // L
        {kInf, 0, -1.25},  // R, range 0
    };
    m.c = {1, -2.5, 0};
    m.rhs = {4, 4, 4, 4, 1, -1, 2};
    m.rngval = {0, 0, 0, -3, 2, 0, 0};
    m.lb = {-kInf, 0, 0};
    m.ub = {kInf, 10, 1};
    m.rowsense = "LGERRLR";
    m.ctype = "CIB";
    return m;
}

const char* const kBody =
    "s.t.\n"
    "+1.00 * x1 -2.00 * x2 <= 4.00\n"
    "+1.00 * x1 -2.00 * x2 >= 4.00\n"
    "+1.00 * x1 -2.00 * x2  = 4.00\n"
    "1.00 <= +1.00 * x1 -2.00 * x2 <= 4.00\n"
    "1.00 <= <= 3.00\n"
    "+3.00 * x2 +0.50 * x3 <= -1.00\n"
    "2.00 <= +inf * x1 -1.25 * x3 <= 2.00\n"
    "-inf <= x1 <= inf\n"
    "0.00 <= x2 <= 10.00\n"
    "0.00 <= x3 <= 1.00\n"
    "x1 in R\n"
    "x2 in N\n"
    "x3 in {0,1}\n";

std::string listing(const MilpProblem& p, const MatrixView& a) {
    StringSink out;
    printModel(p, a, out);
    return out.text();
}

TEST(ModelListing, DenseByteForByte) {
    const std::vector<double> a = listedModel().columnMajor();
    const MatrixView view = MatrixView::dense(kRows, kCols, a.data());
    solvertest::OwnedProblem o = solvertest::OwnedProblem::from(listedModel());
    EXPECT_EQ(listing(o.problem(), view), std::string("min [ 1.00 -2.50 0.00 ] * x\n") + kBody);
    o.p.sense = -1;
    EXPECT_EQ(listing(o.problem(), view), std::string("max [ 1.00 -2.50 0.00 ] * x\n") + kBody);
}

TEST(ModelListing, SparseWithStoredZerosAndNaNListsLikeDense) {
    // Store every element, zeros and NaN included, so the listing must skip them itself.
    const std::vector<double> pr = listedModel().columnMajor();
    std::vector<int64_t> jc, ir;
    for (int j = 0; j <= kCols; ++j) jc.push_back(int64_t{j} * kRows);
    for (int j = 0; j < kCols; ++j)
        for (int i = 0; i < kRows; ++i) ir.push_back(i);
    const MatrixView view{kRows, kCols, pr.data(), jc.data(), ir.data()};
    solvertest::OwnedProblem o = solvertest::OwnedProblem::from(listedModel());
    EXPECT_EQ(listing(o.problem(), view), std::string("min [ 1.00 -2.50 0.00 ] * x\n") + kBody);
}

TEST(ModelListing, StartBlock) {
    const std::vector<double> a = listedModel().columnMajor();
    const MatrixView view = MatrixView::dense(kRows, kCols, a.data());
    const std::string head = std::string("min [ 1.00 -2.50 0.00 ] * x\n") + kBody;
    // X0I = (3, 1), X0 = (5, 7): X0I's order, each with its own value.
    const std::vector<int32_t> startind = {2, 0};
    const std::vector<double> startval = {5, 7};
    solvertest::OwnedProblem o = solvertest::OwnedProblem::from(listedModel());
    MilpProblem& p = o.problem();
    p.nstart = 2;
    p.startind = startind.data();
    p.startval = startval.data();
    EXPECT_EQ(listing(p, view), head + "\nstarting from:\nx3 = 5.00\nx1 = 7.00\n");
    // Without values the columns are listed alone.
    p.startval = nullptr;
    EXPECT_EQ(listing(p, view), head + "\nstarting from:\nx3\nx1\n");
}

}  // namespace
}  // namespace korvane

/*
 * Runs models with hand-checkable answers through the CPX C calls and compares status, objective,
 * point and slacks with the expected ones. A Session holds the environment and problem handles, a
 * DenseModel loads its data into them, CPXmipopt solves, and the status and result getters are
 * read afterwards. The table from cases() drives the parameterised suite; separate tests cover
 * limits, starts, repeated copies, refused input, stale handles, empty models and two MIPLIB
 * files. Expectations are written in the numeric CPLEX statuses: 101 optimal, 102 optimal within
 * the gap, 103 infeasible, 118 unbounded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "cpx/cpx_api.h"
#include "cpx/fault_injection.h"
#include "tests/cpx/dense_model.h"
#include "tests/cpx/mps_session.h"

namespace {

using cpxtest::DenseModel;
using cpxtest::kInf;
using cpxtest::Session;

struct Case {
    // Only the pointer is kept, and copying a Case copies just that pointer, so the characters
    // must live until the tests have run.
    const char* name;
    DenseModel model;
    int status;
    double objective;           // checked for 101 and 102
    std::vector<double> x;      // empty: not checked
    std::vector<double> slack;  // empty: not checked
};

// The same data serves as a binary and as a general integer model. With "BBB" the best point is
// (1, 1, 0) worth 5 + 4 = 9; with "III" it is (2, 0, 1) worth 10 + 3 = 13. Other tests rely on the
// 13, so changing a coefficient means working out their answers again.
DenseModel knapsack(const char* ctype) {
    DenseModel m;
    m.sense = CPX_MAX;
    m.c = {5, 4, 3};
    m.rows = {{2, 3, 1}, {4, 1, 2}, {3, 4, 2}};
    m.rhs = {5, 11, 8};
    m.ctype = ctype;
    return m;
}

// The single coefficient is 1, so the row's value is x itself and the optimum shows directly which
// end of the range was reached.
DenseModel oneRange(int sense, double rhs, double r) {
    DenseModel m;
    m.sense = sense;
    m.c = {1};
    m.rows = {{1}};
    m.rhs = {rhs};
    m.rowsense = "R";
    m.rngval = {r};
    return m;
}

// Each push_back copies the model into its Case, so a model variable can be altered and pushed
// again without touching earlier cases. The order of edits matters: emptyInfeasible and
// emptyBounded are copied from emptyColumn after its type became "BI" and so inherit it.
std::vector<Case> cases() {
    std::vector<Case> v;
    DenseModel lp;
    lp.c = {-1, -2};
    lp.rows = {{1, 1}, {1, 3}};
    lp.rhs = {4, 6};
    // Both rows are tight at (3, 1): 3 + 1 = 4 and 3 + 3 = 6, hence two zero slacks and the
    // objective -3 - 2 = -5.
    v.push_back({"lp_min", lp, 101, -5, {3, 1}, {0, 0}});
    DenseModel lpmax = lp;
    // Negated costs under the opposite sense give the same point, but the objective must come back
    // as +5, in the sense the caller chose.
    lpmax.sense = CPX_MAX;
    lpmax.c = {1, 2};
    v.push_back({"lp_max_objective_in_own_sense", lpmax, 101, 5, {3, 1}, {0, 0}});
    // Slacks at (1, 1, 0): 5 - 5 = 0, 11 - 5 = 6 and 8 - 7 = 1.
    v.push_back({"binary", knapsack("BBB"), 101, 9, {1, 1, 0}, {0, 6, 1}});
    v.push_back({"general_integer", knapsack("III"), 101, 13, {2, 0, 1}, {0, 1, 0}});
    // A binary column keeps to {0,1} whatever bounds it came with.
    DenseModel wideBinary = knapsack("BBB");
    // If the infinite bounds were taken at their word, the point (2, 0, 1) would be allowed and
    // its 13 would beat the expected 9.
    wideBinary.lb = {-kInf, -kInf, -kInf};
    wideBinary.ub = {kInf, kInf, kInf};
    v.push_back({"binary_with_infinite_bounds", wideBinary, 101, 9, {1, 1, 0}, {}});
    // R rows: [rhs, rhs + r] for r >= 0, [rhs + r, rhs] for r < 0; slack a*x - rhs.
    v.push_back({"range_positive_min", oneRange(CPX_MIN, 2, 3), 101, 2, {2}, {0}});
    // The row allows [2, 2 + 3], so the maximum is 5 and the slack, measured from rhs, is 5 - 2 =
    // 3.
    v.push_back({"range_positive_max", oneRange(CPX_MAX, 2, 3), 101, 5, {5}, {3}});
    // The same interval [2, 5] is given here from its upper end: 5 + (-3) = 2. The slack at x = 2
    // is 2 - 5 = -3, so a range slack can be negative.
    v.push_back({"range_negative_min", oneRange(CPX_MIN, 5, -3), 101, 2, {2}, {-3}});
    v.push_back({"range_negative_max", oneRange(CPX_MAX, 5, -3), 101, 5, {5}, {0}});
    // Zero belongs to the r >= 0 rule, which gives [4, 4]; maximising would run past 4 if the
    // upper end were lost.
    v.push_back({"range_zero_is_equality", oneRange(CPX_MAX, 4, 0), 101, 4, {4}, {0}});
    DenseModel eq;
    eq.c = {1, 1};
    eq.rows = {{1, 2}, {1, -1}};
    eq.rhs = {4, -1};
    eq.rowsense = "EG";
    // The equality gives y = (4 - x) / 2, so the cost is 2 + x / 2 and x should be small. The G
    // row x - y >= -1 stops it at x = 2/3, where y = 5/3 and the cost is 7/3.
    v.push_back({"equality_and_greater", eq, 101, 7.0 / 3, {2.0 / 3, 5.0 / 3}, {0, 0}});
    DenseModel slacks;  // slack rhs - a*x for L and G rows, nonzero both ways
    slacks.sense = CPX_MAX;
    slacks.c = {1};
    slacks.rows = {{1}, {1}, {2}};
    slacks.rhs = {3, 1, 10};
    slacks.rowsense = "LGL";
    // At x = 3 the slacks are 3 - 3 = 0, 1 - 3 = -2 and 10 - 6 = 4; a satisfied G row thus has a
    // slack of zero or below.
    v.push_back({"slacks_of_l_and_g_rows", slacks, 101, 3, {3}, {0, -2, 4}});
    DenseModel negBounds;
    negBounds.c = {1, -1};
    negBounds.rows = {{1, 1}};
    negBounds.rhs = {0};
    negBounds.lb = {-4, -kInf};
    negBounds.ub = {kInf, 2};
    negBounds.ctype = "IC";
    // Both columns stop at their finite bounds, -4 and 2, giving -4 - 2 = -6. The row is not
    // tight: 0 - (-4 + 2) = 2.
    v.push_back({"negative_and_infinite_bounds", negBounds, 101, -6, {-4, 2}, {2}});
    DenseModel infeasible;
    infeasible.c = {1};
    infeasible.rows = {{1}, {1}};
    infeasible.rhs = {2, 1};
    infeasible.rowsense = "GL";
    v.push_back({"infeasible_lp", infeasible, 103, 0, {}, {}});
    // The contradiction x >= 2 and x <= 1 is kept and only the type changes, so the linear and the
    // integer model must report the same 103.
    infeasible.ctype = "I";
    v.push_back({"infeasible_mip", infeasible, 103, 0, {}, {}});
    DenseModel parity;  // 2x = 3 has no integer solution
    parity.c = {1};
    parity.rows = {{2}};
    parity.rhs = {3};
    parity.rowsense = "E";
    parity.ctype = "I";
    // The relaxation has the solution x = 1.5, so the 103 has to come from integrality, not from
    // the linear solve.
    v.push_back({"integer_infeasible_lp_feasible", parity, 103, 0, {}, {}});
    DenseModel unbounded;
    unbounded.c = {-1, -1};
    unbounded.rows = {{1, -1}};
    unbounded.rhs = {1};
    // Raising the second column lowers the cost and only loosens the row x0 - x1 <= 1, so nothing
    // stops it.
    v.push_back({"unbounded_lp", unbounded, 118, 0, {}, {}});
    DenseModel emptyColumn;  // column 2 is in no row and improves without limit
    emptyColumn.sense = CPX_MAX;
    emptyColumn.c = {1, 1};
    emptyColumn.rows = {{1, 0}};
    emptyColumn.rhs = {1};
    v.push_back({"unbounded_empty_column", emptyColumn, 118, 0, {}, {}});
    emptyColumn.ctype = "BI";
    v.push_back({"unbounded_empty_integer_column", emptyColumn, 118, 0, {}, {}});
    DenseModel emptyInfeasible = emptyColumn;
    emptyInfeasible.rows = {{1, 0}, {1, 0}};
    emptyInfeasible.rowsense = "LG";
    emptyInfeasible.rhs = {-1, 1};
    // Column 0 would have to be both <= -1 and >= 1. Infeasibility must win over the unlimited
    // gain of column 1: without a feasible point the answer is 103, not 118.
    v.push_back({"empty_column_but_rest_infeasible", emptyInfeasible, 103, 0, {}, {}});
    DenseModel emptyBounded = emptyColumn;  // an empty column with a finite bound is harmless
    // The first bound may stay infinite because column 0 is binary and stops at 1; the objective
    // is then 1 + 7 = 8.
    emptyBounded.ub = {kInf, 7};
    v.push_back({"empty_column_with_bound", emptyBounded, 101, 8, {1, 7}, {0}});
    // Bounds no finite value meets: infeasible, never a crash of CLP or an "optimal" at
    // -1.8e308.
    DenseModel base;
    base.c = {1, 1};
    base.rows = {{1, 1}};
    base.rhs = {2};
    base.rowsense = "G";
    base.ub = {5, 5};
    // A deque's push_back leaves existing elements where they are, so the c_str() pointers already
    // handed out stay valid. A vector could move its strings when it grows and leave those
    // pointers dangling.
    static std::deque<std::string> names;  // test names must be unique and outlive the table
    for (const char* ctype : {"CC", "IC"}) {
        // The type is appended because the loop below builds the same cases for "CC" and "IC", and
        // two equal names would clash in the suite.
        auto name = [ctype](const char* what) {
            names.push_back(std::string(what) + "_" + ctype);
            return names.back().c_str();
        };
        DenseModel m = base;
        m.ctype = ctype;
        m.lb = {kInf, 0};
        m.ub = {kInf, 5};
        v.push_back({name("lower_bound_plus_infinity"), m, 103, 0, {}, {}});
        m.lb = {-kInf, 0};
        m.ub = {-kInf, 5};
        v.push_back({name("upper_bound_minus_infinity"), m, 103, 0, {}, {}});
        // Starting again from base drops the infinite bounds of the cases before; the type must
        // then be set again, as base has none.
        m = base;
        m.ctype = ctype;
        m.lb = {1e20, 0};  // at the library's infinity
        v.push_back({name("lower_bound_at_infbound"), m, 103, 0, {}, {}});
        for (const char* sense : {"G", "E"}) {
            m = base;
            m.ctype = ctype;
            m.rowsense = sense;
            // With both columns at most 5 the row reaches no more than 10, so neither >= nor =
            // plus infinity can be met.
            m.rhs = {kInf};
            v.push_back(
                {name(sense[0] == 'G' ? "g_row_above_plus_infinity" : "e_row_at_plus_infinity"),
                 m,
                 103,
                 0,
                 {},
                 {}});
        }
        m = base;
        m.ctype = ctype;
        m.rowsense = "L";
        m.rhs = {-kInf};
        v.push_back({name("row_below_minus_infinity"), m, 103, 0, {}, {}});
    }
    DenseModel openRange = base;  // rhs -inf with range +inf: the row is free
    openRange.sense = CPX_MAX;
    openRange.rowsense = "R";
    openRange.rhs = {-kInf};
    openRange.rngval = {kInf};
    // With the row free, just the upper bounds hold the maximum: 5 + 5 = 10.
    v.push_back({"range_of_both_infinities_is_free", openRange, 101, 10, {5, 5}, {}});
    return v;
}

class KnownModels : public ::testing::TestWithParam<Case> {};

// The expected status selects the branch. For 101 and 102 the getters must succeed and match the
// table; for any other status they must refuse with CPXERR_NO_SOLN, so that no stale or partial
// point is handed out.
TEST_P(KnownModels, SolveToKnownAnswer) {
    const Case& c = GetParam();
    Session s;
    ASSERT_EQ(c.model.load(s.env, s.lp), 0);
    ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
    EXPECT_EQ(CPXgetstat(s.env, s.lp), c.status);
    int n = c.model.ncols(), m = c.model.nrows();
    // The filler -99 is no expected value in the table, so a getter that returns 0 without writing
    // its output fails the comparison.
    std::vector<double> x(n, -99), slack(m, -99);
    double obj = -99;
    if (c.status == 101 || c.status == 102) {
        ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
        EXPECT_NEAR(obj, c.objective, 1e-7);
        ASSERT_EQ(CPXgetmipx(s.env, s.lp, x.data(), 0, n - 1), 0);
        ASSERT_EQ(CPXgetmipslack(s.env, s.lp, slack.data(), 0, m - 1), 0);
        // The loops run over the expected vectors, so an empty one checks nothing.
        for (size_t j = 0; j < c.x.size(); ++j) EXPECT_NEAR(x[j], c.x[j], 1e-7) << "x" << j;
        for (size_t i = 0; i < c.slack.size(); ++i)
            EXPECT_NEAR(slack[i], c.slack[i], 1e-7) << "row " << i;
        EXPECT_GE(CPXgetmipitcnt(s.env, s.lp), 0);
    } else {
        EXPECT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), CPXERR_NO_SOLN);
        EXPECT_EQ(CPXgetmipx(s.env, s.lp, x.data(), 0, n - 1), CPXERR_NO_SOLN);
        EXPECT_EQ(CPXgetmipslack(s.env, s.lp, slack.data(), 0, m - 1), CPXERR_NO_SOLN);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KnownModels, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& p) {
                             // The name becomes part of the test's name, for which GoogleTest
                             // accepts only letters, digits and underscores; a new case must keep
                             // to these and be unique.
                             return std::string(p.param.name);
                         });

// Cornuejols-Dawande market split: equality knapsacks that branch and bound cannot settle
// at the root.
DenseModel marketSplit(int m, int n, unsigned seed) {
    // A fixed seed repeats the model from run to run. The standard does not fix the algorithm of
    // uniform_int_distribution, so another standard library may draw other coefficients for the
    // same seed.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> coef(0, 99);
    DenseModel d;
    d.c.assign(n, 0.0);
    d.c.push_back(1);  // x_n: slack of the last row, so a solution always exists
    for (int i = 0; i < m; ++i) {
        std::vector<double> row(n + 1, 0.0);
        double sum = 0;
        for (int j = 0; j < n; ++j) sum += row[j] = coef(rng);
        if (i == 0) row[n] = 1;
        d.rows.push_back(row);
        // Half the row sum, rounded down, keeps the right-hand side integral like the
        // coefficients: a sum of 1501 gives 750.
        d.rhs.push_back(std::floor(sum / 2));
    }
    d.rowsense.assign(m, 'E');
    d.ctype = std::string(n, 'B') + "I";
    d.ub.assign(n + 1, kInf);
    d.ub.assign(n, 1);
    d.ub.push_back(kInf);
    d.lb.assign(n + 1, 0);
    return d;
}

// Each limit ends the search with its own pair of statuses (with / without an integer point).
TEST(Limits, EachLimitEndsTheSearchWithItsStatus) {
    // Which status of the pair appears depends on whether the search met an integer point before
    // it stopped, so either is accepted. For the gap row the pair is 101 and 102, both of which
    // come with a solution.
    struct Row {
        const char* what;
        int rows, cols, seed;  // the market-split model
        int param;
        bool isDouble;
        double value;
        int status1, status2;
    };
    const Row rows[] = {
        {"node limit", 4, 30, 7, CPX_PARAM_NODELIM, false, 1, 105, 106},
        {"time limit", 5, 40, 11, CPX_PARAM_TILIM, true, 0.2, 107, 108},
        {"wide absolute gap", 4, 30, 7, CPX_PARAM_EPAGAP, true, 1e9, 101, 102},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Session s;
        ASSERT_EQ(marketSplit(r.rows, r.cols, r.seed).load(s.env, s.lp), 0);
        // Integer and double parameters have separate setters. The table holds both kinds as
        // double, and the cast restores the integer.
        if (r.isDouble)
            ASSERT_EQ(CPXsetdblparam(s.env, r.param, r.value), 0);
        else
            ASSERT_EQ(CPXsetintparam(s.env, r.param, static_cast<int>(r.value)), 0);
        ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
        int status = CPXgetstat(s.env, s.lp);
        EXPECT_TRUE(status == r.status1 || status == r.status2) << status;
    }
}

TEST(Start, PartialStartIsAcceptedAndStillOptimal) {
    Session s;
    ASSERT_EQ(knapsack("III").load(s.env, s.lp), 0);
    // The indices need not ascend, and column 1 is left out. Row 0 then forces it to 0 (2 + 3y + 1
    // <= 5), so the start is worth 8 at best, below the optimum 13.
    int idx[] = {2, 0};
    double val[] = {1, 1};  // x = (1, ?, 1): a feasible part of a non-optimal point
    ASSERT_EQ(CPXcopymipstart(s.env, s.lp, 2, idx, val), 0);
    ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
    EXPECT_EQ(CPXgetstat(s.env, s.lp), 101);
    double obj = 0;
    ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
    EXPECT_NEAR(obj, 13, 1e-9);
}

TEST(Start, OptimalMaximisationStartIsNotTakenForOptimal) {
    // A maximisation started at a poor point must still reach the true optimum.
    Session s;
    ASSERT_EQ(knapsack("III").load(s.env, s.lp), 0);
    int idx[] = {0, 1, 2};
    // All zeros is feasible and would be the optimum if the same costs were minimised, so a mix-up
    // of the sense would show as an objective of 0.
    double val[] = {0, 0, 0};
    ASSERT_EQ(CPXcopymipstart(s.env, s.lp, 3, idx, val), 0);
    ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
    double obj = 0;
    ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
    EXPECT_NEAR(obj, 13, 1e-9);
}

TEST(Start, StartThatIsAlreadyOptimalIsReportedOptimal) {
    // CBC then finds the cut-off relaxation infeasible; the start is still the answer.
    for (int cnt : {1, 3}) {
        Session s;
        ASSERT_EQ(knapsack("III").load(s.env, s.lp), 0);
        int idx[] = {2, 0, 1};
        double val[] = {1, 2, 0};
        ASSERT_EQ(CPXcopymipstart(s.env, s.lp, cnt, idx, val), 0);
        ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
        EXPECT_EQ(CPXgetstat(s.env, s.lp), 101) << cnt;
        double x[3] = {0, 0, 0};
        ASSERT_EQ(CPXgetmipx(s.env, s.lp, x, 0, 2), 0);
        EXPECT_NEAR(x[0], 2, 1e-9);
        EXPECT_NEAR(x[2], 1, 1e-9);
    }
}

// A copy reuses the room of the model let go before it (for speed on large models): nothing
// of that model, its start least of all, may come with it.
TEST(Copy, AModelCopiedAfterAnotherKeepsNothingOfIt) {
    // With no types set the column is continuous and 2x <= 3 gives 1.5. An integer type left over
    // from the knapsack would give 1, and its start names columns that this model lacks.
    DenseModel small;
    small.sense = CPX_MAX;
    small.c = {1};
    small.rows = {{2}};
    small.rhs = {3};
    // An ASSERT that fails in here returns from the lambda alone; the calling test goes on.
    auto expectOptimum = [](Session& s, double objective) {
        ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
        EXPECT_EQ(CPXgetstat(s.env, s.lp), 101);
        double obj = 0;
        ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
        EXPECT_NEAR(obj, objective, 1e-9);
    };
    int idx[] = {0, 1, 2};
    double val[] = {1, 0, 1};
    {
        // The inner scope destroys this Session before the next one is made; otherwise both would
        // be alive and no room would have been let go.
        Session s;
        ASSERT_EQ(knapsack("III").load(s.env, s.lp), 0);
        ASSERT_EQ(CPXcopymipstart(s.env, s.lp, 3, idx, val), 0);
        expectOptimum(s, 13);
    }
    Session s;  // its copy takes the freed knapsack's room
    ASSERT_EQ(small.load(s.env, s.lp), 0);
    expectOptimum(s, 1.5);
    // And a copy into the same problem, over a model with a start.
    ASSERT_EQ(knapsack("III").load(s.env, s.lp), 0);
    ASSERT_EQ(CPXcopymipstart(s.env, s.lp, 3, idx, val), 0);
    ASSERT_EQ(small.load(s.env, s.lp), 0);
    expectOptimum(s, 1.5);
}

// Each refused call spoils one item of otherwise valid data, so the code returned can be tied to
// that item. The good copy comes after them and gives the type and start checks a real model to
// work on.
TEST(Copy, BadDataIsRefusedWithItsCode) {
    Session s;
    DenseModel m = knapsack("III");
    DenseModel::Packed p = m.pack();
    std::vector<double> lb(3, 0), ub(3, kInf), rng(3, 0);
    auto copy = [&](const char* sense, const std::vector<int>& ind,
                    const std::vector<double>& val) {
        return CPXcopylp(s.env, s.lp, 3, 3, CPX_MAX, m.c.data(), m.rhs.data(), sense,
                         p.matbeg.data(), p.matcnt.data(), ind.data(), val.data(), lb.data(),
                         ub.data(), rng.data());
    };
    EXPECT_EQ(copy("LLX", p.matind, p.matval), CPXERR_BAD_SENSE);
    std::vector<int> badRow = p.matind;
    // Three rows have the indices 0 to 2, so 3 is the first one out of range.
    badRow[4] = 3;
    EXPECT_EQ(copy("LLL", badRow, p.matval), CPXERR_ROW_INDEX_RANGE);
    std::vector<int> dup = p.matind;
    // Column 0 now names row 0 twice.
    dup[1] = 0;
    EXPECT_EQ(copy("LLL", dup, p.matval), CPXERR_DUP_ENTRY);
    std::vector<double> nan = p.matval;
    nan[2] = NAN;
    EXPECT_EQ(copy("LLL", p.matind, nan), CPXERR_NAN);
    // Bounds and right-hand sides may be infinite, but matrix entries and costs may not. 1e20
    // tests the threshold itself and -1e30 a finite number beyond it.
    for (double huge : {kInf, -kInf, 1e20, -1e30}) {
        std::vector<double> val = p.matval;
        val[2] = huge;
        EXPECT_EQ(copy("LLL", p.matind, val), CPXERR_BAD_ARGUMENT) << huge;
        std::vector<double> c = m.c;
        c[1] = huge;
        EXPECT_EQ(CPXcopylp(s.env, s.lp, 3, 3, CPX_MAX, c.data(), m.rhs.data(), "LLL",
                            p.matbeg.data(), p.matcnt.data(), p.matind.data(), p.matval.data(),
                            lb.data(), ub.data(), rng.data()),
                  CPXERR_BAD_ARGUMENT)
            << huge;
    }
    // The sense must be CPX_MIN or CPX_MAX, which are 1 and -1; 0 is neither.
    EXPECT_EQ(CPXcopylp(s.env, s.lp, 3, 3, 0, m.c.data(), m.rhs.data(), "LLL", p.matbeg.data(),
                        p.matcnt.data(), p.matind.data(), p.matval.data(), lb.data(), ub.data(),
                        rng.data()),
              CPXERR_BAD_ARGUMENT);
    ASSERT_EQ(copy("LLL", p.matind, p.matval), 0);
    // S marks a semi-continuous column in the CPLEX interface; this layer refuses it.
    EXPECT_EQ(CPXcopyctype(s.env, s.lp, "ICS"), CPXERR_BAD_CTYPE);
    EXPECT_EQ(CPXcopyctype(s.env, s.lp, nullptr), CPXERR_NULL_POINTER);
    int idx[] = {3};
    double val[] = {1};
    EXPECT_EQ(CPXcopymipstart(s.env, s.lp, 1, idx, val), CPXERR_COL_INDEX_RANGE);
    // The index is still out of range here, so this also fixes the order of the checks: the null
    // pointer is reported first.
    EXPECT_EQ(CPXcopymipstart(s.env, s.lp, 1, idx, nullptr), CPXERR_NULL_POINTER);
}

TEST(Results, QueriesCheckRangeAndState) {
    Session s;
    ASSERT_EQ(knapsack("III").load(s.env, s.lp), 0);
    double x[3];
    EXPECT_EQ(CPXgetmipx(s.env, s.lp, x, 0, 2), CPXERR_NO_SOLN) << "nothing solved yet";
    EXPECT_EQ(CPXgetstat(s.env, s.lp), 0);
    ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
    // Both ends of the queried range are inclusive, so the last valid end for three columns is 2.
    // A begin beyond the end is refused as well, as the slack query below shows.
    EXPECT_EQ(CPXgetmipx(s.env, s.lp, x, 0, 3), CPXERR_INDEX_RANGE);
    EXPECT_EQ(CPXgetmipx(s.env, s.lp, x, -1, 1), CPXERR_INDEX_RANGE);
    EXPECT_EQ(CPXgetmipslack(s.env, s.lp, x, 2, 1), CPXERR_INDEX_RANGE);
    // Values are written from the front of the buffer, not at their column's index: x[0] receives
    // column 1 and x[1] column 2 of the optimum (2, 0, 1).
    ASSERT_EQ(CPXgetmipx(s.env, s.lp, x, 1, 2), 0);
    EXPECT_NEAR(x[0], 0, 1e-9);
    EXPECT_NEAR(x[1], 1, 1e-9);
    EXPECT_EQ(CPXgetsubstat(s.env, s.lp) >= 0, true);
}

TEST(Handles, StaleAndForeignHandlesAreRefused) {
    // The counts are compared with their values at the start, so handles that are already open
    // elsewhere in the process do not matter.
    int before = CPXopenenvcount(), beforeProbs = CPXopenprobcount();
    int status = -1;
    CPXENVptr env = CPXopenCPLEX(&status);
    EXPECT_EQ(status, 0);
    CPXLPptr lp = CPXcreateprob(env, &status, "p");
    CPXLPptr second = CPXcreateprob(env, &status, "q");
    EXPECT_EQ(CPXopenenvcount(), before + 1);
    EXPECT_EQ(CPXopenprobcount(), beforeProbs + 2);
    // Freeing sets lp to null, so the old handle value has to be kept here to present it again
    // afterwards.
    CPXLPptr copy = lp;
    ASSERT_EQ(CPXfreeprob(env, &lp), 0);
    EXPECT_EQ(lp, nullptr);
    EXPECT_EQ(CPXfreeprob(env, &copy), CPXERR_NO_PROBLEM);
    EXPECT_EQ(CPXmipopt(env, copy), CPXERR_NO_PROBLEM);
    EXPECT_EQ(CPXcreateprob(nullptr, &status, "r"), nullptr);
    EXPECT_EQ(status, CPXERR_NO_ENVIRONMENT);
    // Closing the environment takes its remaining problems along.
    ASSERT_EQ(CPXcloseCPLEX(&env), 0);
    EXPECT_EQ(env, nullptr);
    EXPECT_EQ(CPXopenenvcount(), before);
    EXPECT_EQ(CPXopenprobcount(), beforeProbs);
    // Closing has set env to null, and the missing environment is reported before the problem
    // handle is judged.
    EXPECT_EQ(CPXmipopt(env, second), CPXERR_NO_ENVIRONMENT);
    EXPECT_EQ(CPXcloseCPLEX(&env), CPXERR_NO_ENVIRONMENT);
}

TEST(Degenerate, NoColumnsAndNoRows) {
    Session s;
    double rhs[] = {-1};
    ASSERT_EQ(CPXcopylp(s.env, s.lp, 0, 1, CPX_MIN, nullptr, rhs, "L", nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr),
              0);
    ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
    EXPECT_EQ(CPXgetstat(s.env, s.lp), 103) << "0 <= -1 cannot hold";

    // The second copy replaces the first model in the same problem. With no rows each column goes
    // to its cheaper bound: -3 for cost 1 and 2 for cost -1, together -5.
    double c[] = {1, -1};
    int beg[] = {0, 0}, cnt[] = {0, 0};
    double lb[] = {-3, 0}, ub[] = {5, 2};
    ASSERT_EQ(CPXcopylp(s.env, s.lp, 2, 0, CPX_MIN, c, nullptr, nullptr, beg, cnt, nullptr, nullptr,
                        lb, ub, nullptr),
              0);
    ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
    ASSERT_EQ(CPXgetstat(s.env, s.lp), 101);
    double obj = 0;
    ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
    EXPECT_NEAR(obj, -5, 1e-9);
}

// khb05250 crashed CLP's presolve while CBC undid its preprocessing, as long as the solver
// had column names and no row names.
TEST(Miplib, Khb05250ReachesItsOptimum) {
    Session s;
    ASSERT_EQ(cpxtest::loadMpsFile(s, TEST_DATA "/miplib/khb05250.mps.gz"), 0);
    ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
    EXPECT_EQ(CPXgetstat(s.env, s.lp), 101);
    double obj = 0;
    ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
    // The tolerance is relative, about 1069 either way on an optimum of this size.
    EXPECT_NEAR(obj, 106940226, 1e-5 * 106940226);
}

// CBC's deterministic parallel search: every thread count reaches the optimum, and a run
// repeated with the same count takes the same path.
TEST(Miplib, ThreadCountsAgreeAndRepeat) {
    struct Run {
        int status = 0;
        double obj = 0;
        int iterations = 0;
        std::vector<double> x;
    };
    // EXPECT is used throughout because ASSERT returns without a value and would not compile in a
    // lambda that returns a Run. Each call makes its own Session, so a repeated run inherits
    // nothing from the first.
    auto solve = [](int threads) {
        Session s;
        Run r;
        EXPECT_EQ(cpxtest::loadMpsFile(s, TEST_DATA "/miplib/mod008.mps.gz"), 0);
        EXPECT_EQ(CPXsetintparam(s.env, CPX_PARAM_THREADS, threads), 0);
        EXPECT_EQ(CPXmipopt(s.env, s.lp), 0);
        r.status = CPXgetstat(s.env, s.lp);
        EXPECT_EQ(CPXgetmipobjval(s.env, s.lp, &r.obj), 0);
        r.iterations = CPXgetmipitcnt(s.env, s.lp);
        // The model has 319 columns, hence the inclusive range 0 to 318.
        r.x.resize(319);
        EXPECT_EQ(CPXgetmipx(s.env, s.lp, r.x.data(), 0, 318), 0);
        return r;
    };
    // Different thread counts may take different paths, so they are compared through the known
    // optimum 307 and not with each other.
    for (int threads : {0, 1, 3}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const Run a = solve(threads), b = solve(threads);
        EXPECT_EQ(a.status, 101);
        EXPECT_NEAR(a.obj, 307, 1e-6);
        EXPECT_EQ(b.status, a.status);
        // Two runs with one thread count must match exactly, with no tolerance: a rounding
        // difference would already mean that the search took another path.
        EXPECT_EQ(b.obj, a.obj);
        EXPECT_EQ(b.iterations, a.iterations);
        EXPECT_EQ(b.x, a.x);
    }
}

}  // namespace

// The layer's answers as the user sees them: checked against the model, made again where CBC
// is known to go wrong, and never a crash of the caller.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "cpx/cpx_api.h"
#include "cpx/fault_injection.h"
#include "tests/cpx/dense_model.h"
#include "tests/cpx/mps_session.h"
#include "tests/support/scratch_folder.h"

namespace {

using cpxtest::DenseModel;
using cpxtest::kInf;
using cpxtest::Session;

void collect(void* handle, const char* line) {
    static_cast<std::vector<std::string>*>(handle)->push_back(line);
}

bool logHas(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

struct Expected {
    const char* what;
    DenseModel model;
    int preind;  // CPX_PARAM_PREIND
    double objective;
    std::vector<double> x;
};

// Models on which CBC 2.10 itself answers wrongly or aborts.
TEST(CheckedSolve, ModelsCbcGetsWrongGetTheirOptimum) {
    const Expected cases[] = {
        {"preprocessing fixes a binary column wrongly (CBC: 40)",
         {CPX_MAX,
          {4, 4, 3},
          {{2, -1, -3}},
          {0.866621799958343},
          "G",
          {},
          {-1, -1.5, -2},
          {7, 3, 3},
          "ICB"},
         1,
         43,
         {7, 3, 1}},
        {"preprocessing loses the optimum of a ranged row (CBC: 1)",
         {CPX_MAX, {-4, 1}, {{3, -2}}, {-4}, "R", {3}, {-2, 0}, {4, 1}, "IB"},
         1,
         4,
         {-1, 0}},
        {"without preprocessing CLP aborts (crunch assertion)",
         {CPX_MAX, {4, 3}, {{0, -1}, {1, 3}}, {-3, 1}, "GL", {}, {-2, 0}, {kInf, 1}, "CB"},
         0,
         4,
         {1, 0}},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        std::vector<std::string> lines;
        ASSERT_EQ(CPXsetlogfunction(s.env, &lines, collect), 0);
        ASSERT_EQ(CPXsetintparam(s.env, CPX_PARAM_PREIND, c.preind), 0);
        ASSERT_EQ(c.model.load(s.env, s.lp), 0);
        ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
        EXPECT_EQ(CPXgetstat(s.env, s.lp), CPXMIP_OPTIMAL);
        double obj = 0;
        std::vector<double> x(c.x.size());
        ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
        ASSERT_EQ(CPXgetmipx(s.env, s.lp, x.data(), 0, static_cast<int>(x.size()) - 1), 0);
        EXPECT_NEAR(obj, c.objective, 1e-9);
        for (size_t j = 0; j < x.size(); ++j) EXPECT_NEAR(x[j], c.x[j], 1e-9) << j;
    }
}

void setParams(const Session& s, const std::vector<std::pair<int, int>>& ints,
               const std::vector<std::pair<int, double>>& doubles) {
    for (const auto& [number, value] : ints) ASSERT_EQ(CPXsetintparam(s.env, number, value), 0);
    for (const auto& [number, value] : doubles) ASSERT_EQ(CPXsetdblparam(s.env, number, value), 0);
}

struct SweptModel {
    const char* what;
    DenseModel model;
    std::vector<std::pair<int, int>> ints;
    std::vector<std::pair<int, double>> doubles;
    double optimum;  // exact, by enumeration of the integer columns
};

// Random models on which CBC reported a worse point as optimal or called a feasible model
// infeasible; each optimum is the exact oracle's. The point must meet the model and the
// slacks its rows as given.
TEST(CheckedSolve, SweptModelsGetTheirExactOptimum) {
    const DenseModel kTwoRangedRows = {
        CPX_MIN,         {0, -2, 1.5, 3}, {{4, 6, -3, 0}, {1, -2, 3, -3}, {-6, 4, -3, 0}},
        {27, 5, -8},     "LRR",           {0, -2.5, 2.5},
        {0, 1, 0.75, 0}, {4, 5, 6.25, 1}, "IIIB"};
    const SweptModel cases[] = {
        {"root cuts on two ranged rows cut off the optimum (CBC: 1)",
         kTwoRangedRows,
         {{CPX_PARAM_ITLIM, 2100000000}, {CPX_PARAM_THREADS, 596893}},
         {},
         0.5},
        {"the same with the default options", kTwoRangedRows, {}, {}, 0.5},
        {"one G row: probing's cuts cut off the optimum with either preprocessing (CBC: -7)",
         {CPX_MIN, {2, 5, 3}, {{-1, 5, 3}}, {-12.5}, "G", {0}, {1, -4, 1}, {7.5, -1, 8}, "CII"},
         {},
         {},
         -9},
        {"a ranged row, a seed and a loose feasibility tolerance (CBC: 7)",
         {CPX_MAX,
          {5, -2, -1},
          {{-2, 1, 0}, {5, 2, 2}, {0, 0, 0}, {0, -0.125, 0}},
          {-4, 23.5, 4, -0.75},
          "GRLG",
          {0, 2, 0, 0},
          {1, -2, -1},
          {8, 4, 4},
          "III"},
         {{CPX_PARAM_RANDOMSEED, 5486}},
         {{CPX_PARAM_EPRHS, 0.08603506568949118}},
         8},
        {"a ranged row without presolve (CBC: infeasible)",
         {CPX_MAX,
          {-5, -2, 5, 2, -3},
          {{2.625, -2, 1, 5, -1}, {-1, -6, -4, 1.75, -2}, {-3, -6, 5, 1, 3}},
          {-5, -53.5, -21},
          "EGR",
          {-0.5, 0, -0.5},
          {-2, 2, 0, 2, 0},
          {3, 8, 5, 4, 3},
          "IIIII"},
         {{CPX_PARAM_PREIND, 0}},
         {{CPX_PARAM_EPRHS, 0.0029284952710135277}, {CPX_PARAM_TILIM, 4.9801152982942725}},
         -9},
        {"a loose optimality tolerance (CBC: infeasible)",
         {CPX_MAX,
          {0, 0, 1, 4.5, 1},
          {{-6, -1, 0, -6, -6}, {-2, 4, -3, 0, -4}},
          {-24, -0.625},
          "LR",
          {0, -1.5},
          {-kInf, 0, 0, 0, -kInf},
          {kInf, 5, 0, 1, kInf},
          "CIBBC"},
         {{CPX_PARAM_MIPDISPLAY, 2}},
         {{CPX_PARAM_WORKMEM, 197819.35344884163},
          {CPX_PARAM_EPOPT, 0.070733339406106335},
          {CPX_PARAM_TILIM, 0.7612580656136152}},
         643.0 / 48},
    };
    for (const SweptModel& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        ASSERT_NO_FATAL_FAILURE(setParams(s, c.ints, c.doubles));
        const DenseModel& m = c.model;
        ASSERT_EQ(m.load(s.env, s.lp), 0);
        ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
        const int status = CPXgetstat(s.env, s.lp);
        EXPECT_TRUE(status == CPXMIP_OPTIMAL || status == CPXMIP_OPTIMAL_TOL) << status;
        double obj = 0;
        std::vector<double> x(m.ncols()), slack(m.nrows());
        ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
        ASSERT_EQ(CPXgetmipx(s.env, s.lp, x.data(), 0, m.ncols() - 1), 0);
        ASSERT_EQ(CPXgetmipslack(s.env, s.lp, slack.data(), 0, m.nrows() - 1), 0);
        EXPECT_NEAR(obj, c.optimum, 1e-6 * (1 + std::fabs(c.optimum)));
        for (int j = 0; j < m.ncols(); ++j) {
            EXPECT_GE(x[j], m.lb[j] - 1e-6) << j;
            EXPECT_LE(x[j], m.ub[j] + 1e-6) << j;
            if (m.ctype[j] != 'C') {
                EXPECT_NEAR(x[j], std::round(x[j]), 1e-6) << j;
            }
        }
        for (int i = 0; i < m.nrows(); ++i) {
            double ax = 0;
            for (int j = 0; j < m.ncols(); ++j) ax += m.rows[i][j] * x[j];
            const char sense = m.rowsense[i];
            const double r = m.rngval[i];
            const double lo = sense == 'L'   ? -kInf
                              : sense == 'R' ? m.rhs[i] + std::min(r, 0.0)
                                             : m.rhs[i];
            const double up = sense == 'G'   ? kInf
                              : sense == 'R' ? m.rhs[i] + std::max(r, 0.0)
                                             : m.rhs[i];
            EXPECT_GE(ax, lo - 1e-6) << i;
            EXPECT_LE(ax, up + 1e-6) << i;
            EXPECT_NEAR(slack[i], sense == 'R' ? ax - m.rhs[i] : m.rhs[i] - ax, 1e-9) << i;
        }
    }
}

struct SweptVerdict {
    const char* what;
    DenseModel model;
    std::vector<std::pair<int, int>> ints;
    std::vector<std::pair<int, double>> doubles;
    int status;
    bool point;
};

// Random models without an optimum to report, or without one CBC could prove.
TEST(CheckedSolve, SweptModelsWithoutAProvenOptimumSaySo) {
    const SweptVerdict cases[] = {
        {"an unbounded LP that CLP calls optimal at -3.65e16",
         {CPX_MIN,
          {0, -2, 4, 5, 2},
          {{3, 1, 0, -6, 3}},
          {-43},
          "R",
          {-5},
          {-kInf, -kInf, -8, -kInf, -7.5},
          {kInf, kInf, kInf, kInf, -5},
          "CCCCC"},
         {},
         {},
         CPXMIP_UNBOUNDED,
         true},
        {"an unbounded LP that CLP calls optimal at 0 under a loose optimality tolerance",
         {CPX_MAX, {0.5}, {{0}, {0}, {1}}, {0, 2, -2}, "ERG", {0, -2, 0}, {-kInf}, {kInf}, "C"},
         {{CPX_PARAM_NODELIM, 521569}},
         {{CPX_PARAM_EPOPT, 0.066580699194077039}},
         CPXMIP_UNBOUNDED,
         true},
        {"iteration limit 1, which CBC hits unseen and calls infeasible (optimum -76/3)",
         {CPX_MIN,
          {2, 0, -2, 4, 2},
          {{3, -2, -2, -1, 2}, {-4, -3, -6, 2, -2}, {0, -3, -3, 6, 1.375}, {-1, 0, 3, -3, -3}},
          {1.5, -13, -16.25, 19},
          "GLRG",
          {0, 0, -2, 0},
          {1, -6.5, -kInf, -4, -2},
          {1, kInf, 4.5, -2.5, 1},
          "ICCCI"},
         {{CPX_PARAM_ITLIM, 1}},
         {},
         CPXMIP_FAIL_INFEAS,
         false},
        {"no time at all: the limit's status, not infeasible (optimum -12.5)",
         {CPX_MAX,
          {4.5, -4, -5},
          {{0, 5, -2}, {0, 2, 0}, {0, 0, -0.5}, {4, 0, 5}},
          {14, 4.5, -0.5, 9},
          "RRGG",
          {-1, 6, 0, 0},
          {0, 0, -kInf},
          {1, 3, kInf},
          "BIC"},
         {},
         {{CPX_PARAM_TILIM, 0}},
         CPXMIP_TIME_LIM_INFEAS,
         false},
    };
    for (const SweptVerdict& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        ASSERT_NO_FATAL_FAILURE(setParams(s, c.ints, c.doubles));
        ASSERT_EQ(c.model.load(s.env, s.lp), 0);
        ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
        EXPECT_EQ(CPXgetstat(s.env, s.lp), c.status);
        double obj = 0;
        EXPECT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), c.point ? 0 : CPXERR_NO_SOLN);
    }
}

DenseModel smallKnapsack() {
    return {CPX_MAX, {5, 4}, {{6, 4}, {1, 2}}, {24, 6}, "LL", {}, {0, 0}, {10, 10}, "II"};
}

TEST(CheckedSolve, ACrashedRunIsMadeAgainAndTwoAreAnError) {
    {
        Session s;
        std::vector<std::string> lines;
        ASSERT_EQ(CPXsetlogfunction(s.env, &lines, collect), 0);
        ASSERT_EQ(smallKnapsack().load(s.env, s.lp), 0);
        cpxInjectFault("CBC run", SIGSEGV);
        ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
        EXPECT_EQ(CPXgetstat(s.env, s.lp), CPXMIP_OPTIMAL);
        double obj = 0;
        ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
        EXPECT_EQ(obj, 20);
        // (Under AddressSanitizer the child reports the fault and exits instead.)
        EXPECT_TRUE(logHas(lines, "CBC failed: it ")) << lines.size();
    }
    {
        Session s;
        std::vector<std::string> lines;
        ASSERT_EQ(CPXsetlogfunction(s.env, &lines, collect), 0);
        ASSERT_EQ(smallKnapsack().load(s.env, s.lp), 0);
        cpxInjectFault("CBC run", SIGABRT);
        cpxInjectFault("CBC run", SIGABRT);
        EXPECT_EQ(CPXmipopt(s.env, s.lp), CPXERR_SOLVER_FAILED);
        EXPECT_EQ(lines.size(), 2u);
        EXPECT_TRUE(logHas(lines, "CBC failed: it stopped on signal 6 (Aborted)"));
        double obj = 0;
        EXPECT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), CPXERR_NO_SOLN);
    }
    cpxClearFaults();
}

// A run stopped on a clock proves nothing: in a solve without a time limit neither the
// second opinion's own limit nor a time limit CBC claims decides the status; the checked
// optimum does (the models are solved in well under the second opinion's threshold).
TEST(CheckedSolve, NoRunsClockDecidesASolveWithoutATimeLimit) {
    const struct {
        const char* what;
        DenseModel model;
        std::vector<int> start;  // columns started at 0
        double optimum;
    } models[] = {
        {"an LP", {CPX_MIN, {1, 1}, {{1, 1}}, {2}, "G", {}, {0, 0}, {kInf, kInf}, "CC"}, {}, 2},
        {"an LP with a ranged row",
         {CPX_MIN, {1, 2}, {{1, 0}, {1, 1}}, {1, 2}, "RG", {3, 0}, {0, 0}, {kInf, kInf}, "CC"},
         {},
         2},
        {"binaries",
         {CPX_MAX,
          {5, 4, 3},
          {{2, 3, 1}, {1, 1, 1}},
          {5, 3},
          "LL",
          {},
          {0, 0, 0},
          {1, 1, 1},
          "BBB"},
         {},
         9},
        {"integers from a start at 0",
         {CPX_MAX, {1, 1}, {{1, 2}, {3, 1}}, {4, 6}, "LL", {}, {0, 0}, {kInf, kInf}, "II"},
         {0, 1},
         2},
    };
    const struct {
        const char* what;
        const char* operation;
        int code, skip;
    } faults[] = {
        {"the first run claims CBC's time limit with the optimum", "CBC run status",
         CPXMIP_TIME_LIM_FEAS, 0},
        {"the first run claims CBC's time limit without a point", "CBC run status",
         CPXMIP_TIME_LIM_INFEAS, 0},
        {"the second opinion claims CBC's time limit with the optimum", "CBC run status",
         CPXMIP_TIME_LIM_FEAS, 1},
        {"the second opinion stops at once on its limit", "CBC run time limit", 0, 1},
    };
    for (const auto& m : models) {
        for (const auto& f : faults) {
            SCOPED_TRACE(std::string(m.what) + ": " + f.what);
            Session s;
            ASSERT_EQ(m.model.load(s.env, s.lp), 0);
            const std::vector<double> zeros(m.start.size(), 0.0);
            if (!m.start.empty()) {
                ASSERT_EQ(CPXcopymipstart(s.env, s.lp, static_cast<int>(m.start.size()),
                                          m.start.data(), zeros.data()),
                          0);
            }
            cpxInjectFault(f.operation, f.code, f.skip);
            ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
            cpxClearFaults();
            EXPECT_EQ(CPXgetstat(s.env, s.lp), CPXMIP_OPTIMAL);
            double obj = 0;
            std::vector<double> x(m.model.ncols());
            ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
            ASSERT_EQ(CPXgetmipx(s.env, s.lp, x.data(), 0, m.model.ncols() - 1), 0);
            EXPECT_NEAR(obj, m.optimum, 1e-9);
        }
    }
}

// A time limit CBC reports with the search done, or long before the user's runs out, proves
// nothing either: the bound proves the point, or the time left settles the model, though the
// first run (about 0.2 s) is too long for a second opinion.
TEST(CheckedSolve, ATimeLimitReportedEarlyOrAfterTheSearchStillGetsTheOptimum) {
    for (int claim : {CPXMIP_TIME_LIM_FEAS, CPXMIP_TIME_LIM_INFEAS}) {
        SCOPED_TRACE(claim);
        Session s;
        ASSERT_EQ(cpxtest::loadMpsFile(s, TEST_DATA "/miplib/khb05250.mps.gz"), 0);
        ASSERT_EQ(CPXsetdblparam(s.env, CPX_PARAM_TILIM, 1000), 0);
        cpxInjectFault("CBC run status", claim);
        ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
        cpxClearFaults();
        EXPECT_EQ(CPXgetstat(s.env, s.lp), CPXMIP_OPTIMAL);
        double obj = 0;
        ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
        EXPECT_NEAR(obj, 106940226, 1e-3);
    }
}

// CBC's threads can stall for seconds once a search is done, and CBC then reports the time
// limit: a bound that proves the point makes it optimal all the same, with no second run to
// settle it (here the second crashes).
TEST(CheckedSolve, AnOptimumCbcCallsOutOfTimeIsOptimal) {
    Session s;
    DenseModel m{CPX_MAX, {1, 1}, {{1, 2}, {3, 1}}, {4, 6}, "LL", {}, {0, 0}, {kInf, kInf}, "II"};
    ASSERT_EQ(m.load(s.env, s.lp), 0);
    // The user's limit has run out by the time the first run returns; CBC gets ten seconds.
    ASSERT_EQ(CPXsetdblparam(s.env, CPX_PARAM_TILIM, 0.002), 0);
    cpxInjectFault("CBC run time limit", 10000000);
    cpxInjectFault("CBC run status", CPXMIP_TIME_LIM_FEAS);
    cpxInjectFault("CBC run", SIGKILL, 1);
    ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
    cpxClearFaults();
    EXPECT_EQ(CPXgetstat(s.env, s.lp), CPXMIP_OPTIMAL);
    double obj = 0;
    ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
    EXPECT_EQ(obj, 2);
}

// The worker serves every solve of a session, wherever the host has gone since it started:
// a removed starting folder must not break the next solve.
TEST(CheckedSolve, ASolveWorksAfterTheFolderTheWorkerStartedInIsRemoved) {
    // The status of the small knapsack solved in a session of its own; the layer's lines
    // go to lines.
    auto solve = [](std::vector<std::string>* lines) {
        Session s;
        EXPECT_EQ(CPXsetlogfunction(s.env, lines, collect), 0);
        EXPECT_EQ(smallKnapsack().load(s.env, s.lp), 0);
        EXPECT_EQ(CPXmipopt(s.env, s.lp), 0);
        return CPXgetstat(s.env, s.lp);
    };
    std::vector<std::string> lines;
    {
        testsupport::ScratchWorkingFolder first("checked_solve");
        // The crash makes the run again in a worker started here.
        cpxInjectFault("CBC run", SIGKILL);
        ASSERT_EQ(solve(&lines), CPXMIP_OPTIMAL);
    }
    testsupport::ScratchWorkingFolder second("checked_solve");
    lines.clear();
    EXPECT_EQ(solve(&lines), CPXMIP_OPTIMAL);
    EXPECT_TRUE(lines.empty()) << lines.front();
}

// A market-share model (rows of random weights, each to be met at half its sum, with slacks
// to minimise): small, and far beyond what CBC settles in a second.
DenseModel marketShare() {
    const int rows = 6, cols = 50;
    DenseModel m;
    m.sense = CPX_MIN;
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % 100);
    };
    m.rows.assign(rows, std::vector<double>(cols + 2 * rows, 0.0));
    for (int i = 0; i < rows; ++i) {
        double sum = 0;
        for (int j = 0; j < cols; ++j) sum += m.rows[i][j] = next();
        m.rows[i][cols + 2 * i] = 1;
        m.rows[i][cols + 2 * i + 1] = -1;
        m.rhs.push_back(std::floor(sum / 2));
    }
    m.rowsense.assign(rows, 'E');
    m.c.assign(cols, 0.0);
    m.c.resize(cols + 2 * rows, 1.0);
    m.lb.assign(cols + 2 * rows, 0.0);
    m.ub.assign(cols, 1.0);
    m.ub.resize(cols + 2 * rows, kInf);
    m.ctype.assign(cols, 'B');
    m.ctype.resize(cols + 2 * rows, 'C');
    return m;
}

TEST(CheckedSolve, TheTerminateFlagStopsARunWithinASecond) {
    Session s;
    ASSERT_EQ(marketShare().load(s.env, s.lp), 0);
    volatile int stop = 0;
    ASSERT_EQ(CPXsetterminate(s.env, &stop), 0);
    std::thread presser([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = 1;
    });
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    presser.join();
    const int status = CPXgetstat(s.env, s.lp);
    EXPECT_TRUE(status == CPXMIP_ABORT_FEAS || status == CPXMIP_ABORT_INFEAS) << status;
    EXPECT_LT(seconds, 1.3);
    double obj = 0;
    EXPECT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), CPXERR_NO_SOLN);

    // The flag down again, the next run works.
    stop = 0;
    Session t;
    ASSERT_EQ(smallKnapsack().load(t.env, t.lp), 0);
    ASSERT_EQ(CPXsetterminate(t.env, &stop), 0);
    ASSERT_EQ(CPXmipopt(t.env, t.lp), 0);
    EXPECT_EQ(CPXgetstat(t.env, t.lp), CPXMIP_OPTIMAL);
}

// A run held inside CBC past the time limit, as by an LP that never reaches an event, is ended
// within the margin: with the best point CBC had found (checked), or without one; with the
// gentle stop on too, whose grace would be longer. The next solve works.
TEST(CheckedSolve, ARunHeldPastTheTimeLimitEndsWithinTheMargin) {
    const struct {
        const char* what;
        int stall;  // 1: before CBC starts, 2: at CBC's first event after a point
        bool gentle;
        int status;
    } cases[] = {
        {"held after a point", 2, false, CPXMIP_TIME_LIM_FEAS},
        {"held after a point, gentle stop on", 2, true, CPXMIP_TIME_LIM_FEAS},
        {"held before any point", 1, false, CPXMIP_TIME_LIM_INFEAS},
    };
    const double limit = 0.5;
    const DenseModel m = marketShare();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        ASSERT_EQ(m.load(s.env, s.lp), 0);
        ASSERT_EQ(CPXsetdblparam(s.env, CPX_PARAM_TILIM, limit), 0);
        ASSERT_EQ(CPXsetterminatekeeps(s.env, c.gentle ? 1 : 0), 0);
        cpxInjectFault("CBC run stall", c.stall);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpxClearFaults();
        EXPECT_LT(seconds, limit + 1);
        EXPECT_EQ(CPXgetstat(s.env, s.lp), c.status);
        std::vector<double> x(m.c.size());
        const int got = CPXgetmipx(s.env, s.lp, x.data(), 0, static_cast<int>(x.size()) - 1);
        EXPECT_EQ(got, c.status == CPXMIP_TIME_LIM_FEAS ? 0 : CPXERR_NO_SOLN);
        if (got != 0) continue;
        // Each row met, the binaries whole: the objective is the slacks' sum.
        double slacks = 0;
        for (size_t i = 0; i < m.rows.size(); ++i) {
            double activity = 0;
            for (size_t j = 0; j < x.size(); ++j) activity += m.rows[i][j] * x[j];
            EXPECT_NEAR(activity, m.rhs[i], 1e-6);
        }
        for (size_t j = 0; j < x.size(); ++j) {
            if (m.ctype[j] == 'B') {
                EXPECT_NEAR(x[j], std::round(x[j]), 1e-5);
            }
            slacks += m.c[j] * x[j];
        }
        double obj = 0;
        ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
        EXPECT_NEAR(obj, slacks, 1e-6);
    }
    // A limit too long for the clock's arithmetic is none.
    Session t;
    ASSERT_EQ(smallKnapsack().load(t.env, t.lp), 0);
    ASSERT_EQ(CPXsetdblparam(t.env, CPX_PARAM_TILIM, 1e20), 0);
    ASSERT_EQ(CPXmipopt(t.env, t.lp), 0);
    EXPECT_EQ(CPXgetstat(t.env, t.lp), CPXMIP_OPTIMAL);
}

// With a relative gap of 5%, CBC stops at the root on khb05250 with its incumbent unproven
// (and in fact optimal): within the gap is 102, not 101.
TEST(CheckedSolve, AStopOnTheGapAtTheRootIsWithinTolerance) {
    Session s;
    ASSERT_EQ(cpxtest::loadMpsFile(s, TEST_DATA "/miplib/khb05250.mps.gz"), 0);
    ASSERT_EQ(CPXsetdblparam(s.env, CPX_PARAM_EPGAP, 0.05), 0);
    ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
    EXPECT_EQ(CPXgetstat(s.env, s.lp), CPXMIP_OPTIMAL_TOL);
    double obj = 0;
    ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
    EXPECT_LE(obj, 106940226 * 1.05);
    EXPECT_GT(CPXgetmipitcnt(s.env, s.lp), 0);
}

TEST(CheckedSolve, BadlyScaledDataGetsItsOptimumOrARefusalThatNamesTheScale) {
    {
        // A coefficient of 1e10 beside 1 in a row: CBC alone calls it infeasible.
        Session s;
        DenseModel m{CPX_MAX,  {1, 1}, {{1e10, 1}, {1, 1}}, {1e10, 5}, "LL", {}, {0, 0},
                     {10, 10}, "II"};
        ASSERT_EQ(m.load(s.env, s.lp), 0);
        ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
        EXPECT_EQ(CPXgetstat(s.env, s.lp), CPXMIP_OPTIMAL);
        double obj = 0;
        ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
        EXPECT_NEAR(obj, 5, 1e-9);
    }
    {
        // A cost of 1e16 alone: scaled, solved, reported in the model's units.
        Session s;
        DenseModel m{CPX_MAX, {1e16, 0}, {{6, 4}, {1, 2}}, {24, 6}, "LL",
                     {},      {0, 0},    {10, 10},         "CC"};
        ASSERT_EQ(m.load(s.env, s.lp), 0);
        ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
        EXPECT_EQ(CPXgetstat(s.env, s.lp), CPXMIP_OPTIMAL);
        double obj = 0;
        ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
        EXPECT_EQ(obj, 4e16);
    }
    {
        // Costs of 1e16 and 4: no double-precision solver can weigh both.
        Session s;
        std::vector<std::string> lines;
        ASSERT_EQ(CPXsetlogfunction(s.env, &lines, collect), 0);
        DenseModel m{CPX_MAX, {1e16, 4}, {{6, 4}, {1, 2}}, {24, 6}, "LL",
                     {},      {0, 0},    {10, 10},         "CC"};
        EXPECT_EQ(m.load(s.env, s.lp), CPXERR_BAD_ARGUMENT);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0],
                  "The objective's nonzero costs span 4 to 1e+16, more than 1e+12 apart; the "
                  "solver cannot weigh them in double precision. Rescale the objective.\n");
    }
}

// Large tables of one value (bounds all 0 and all 1, coefficients all 1, costs all -1) reach
// CBC as given, and so do tables that differ from one value in their last entry only.
TEST(CheckedSolve, LargeTablesOfOneValueReachCbcAsGiven) {
    // Column j covers rows j % 100 and 100 + j / 100, each row at most once: a matching of a
    // hundred rows with sixty, at most 60 columns at 1.
    const int n = 6000, m = 160;
    std::vector<int> beg(n), cnt(n, 2), ind;
    for (int j = 0; j < n; ++j) {
        beg[j] = 2 * j;
        ind.push_back(j % 100);
        ind.push_back(100 + j / 100);
    }
    const std::vector<double> val(2 * n, 1), cost(n, -1), rhs(m, 1);
    struct Case {
        const char* what;
        double lastLower, lastUpper, lastValue;  // x of the last column
    } cases[] = {{"one value each", 0, 1, -1},
                 {"the last column held at 1", 1, 1, 1},
                 {"the last column held at 0", 0, 0, 0}};
    for (const Case& c : cases) {
        std::vector<double> lb(n, 0), ub(n, 1);
        lb[n - 1] = c.lastLower;
        ub[n - 1] = c.lastUpper;
        Session s;
        ASSERT_EQ(CPXcopylp(s.env, s.lp, n, m, CPX_MIN, cost.data(), rhs.data(),
                            std::string(m, 'L').c_str(), beg.data(), cnt.data(), ind.data(),
                            val.data(), lb.data(), ub.data(), nullptr),
                  0);
        ASSERT_EQ(CPXcopyctype(s.env, s.lp, std::string(n, 'I').c_str()), 0);
        ASSERT_EQ(CPXmipopt(s.env, s.lp), 0) << c.what;
        ASSERT_EQ(CPXgetstat(s.env, s.lp), CPXMIP_OPTIMAL) << c.what;
        double objective = 0;
        ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &objective), 0);
        EXPECT_NEAR(objective, -60, 1e-9) << c.what;
        std::vector<double> x(n);
        ASSERT_EQ(CPXgetmipx(s.env, s.lp, x.data(), 0, n - 1), 0);
        if (c.lastValue >= 0) {
            EXPECT_NEAR(x[n - 1], c.lastValue, 1e-9) << c.what;
        }
    }
}

}  // namespace

// The statuses a solve's end facts lead to, without a solve: every status a CBC run can end
// in, the weighing of an optimum against its bound, and the statuses of a stopped search.
#include <gtest/gtest.h>

#include "cpx/cpx_api.h"
#include "cpx/solve_status.h"

namespace {

using cpx::CbcEndState;

// An integer model's finished search, changed fact by fact.
struct End : CbcEndState {
    // The setters below flip one or two facts each, and a bare End() already stands for a search
    // that finished without a point: EveryEndOfARun expects CPXMIP_INFEASIBLE for it.
    End() { anyInteger = true; }
    // Like the other setters it returns the object itself, so a whole end state fits in one
    // expression. The table's End member is copied from the returned reference before the
    // temporary it refers to is gone.
    End& status(int v) {
        modelStatus = v;
        return *this;
    }
    // Tells apart runs with the same main status: in the table, status 1 goes with 3 for the node
    // limit, 4 for the clock and 6 for the solution limit, while 7 marks an unbounded end.
    End& secondary(int v) {
        secondaryStatus = v;
        return *this;
    }
    End& point() {
        found = true;
        return *this;
    }
    // Takes back the constructor's choice. It changes two expectations: no bound is reported, and
    // an unbounded relaxation without a point is CPXMIP_UNBOUNDED instead of CPXMIP_INForUNBD.
    End& lp() {
        anyInteger = false;
        return *this;
    }
    End& proof() {
        provenInfeasible = true;
        return *this;
    }
    End& lpUnbounded() {
        continuousUnbounded = true;
        return *this;
    }
    // A limit that was set matters even when it was not hit: a proof of infeasibility then counts
    // only if the relaxation is infeasible too, and is CPXMIP_FAIL_INFEAS otherwise.
    End& iterationLimit(bool hit) {
        iterationLimitSet = true;
        iterationLimitHit = hit;
        return *this;
    }
    // Records only that a limit was given, not that it ended the run. The same
    // status(1).secondary(4) is a time limit with this fact and a failure without it.
    End& timeLimit() {
        timeLimitSet = true;
        return *this;
    }
    // Sets both facts, as a limit can only be used up if there was one. A proof that comes this
    // late needs rootIsInfeasible() to count as CPXMIP_INFEASIBLE.
    End& outOfTime() {
        timeLimitSet = timeLimitReached = true;
        return *this;
    }
    End& ray() {
        unboundedRay = true;
        return *this;
    }
    // Overrules a finished search: a point becomes CPXMIP_UNBOUNDED and a proof of infeasibility
    // CPXMIP_INForUNBD. It does not overrule a node limit reached with a point.
    End& rootIsUnbounded() {
        rootUnbounded = true;
        return *this;
    }
    End& rootIsInfeasible() {
        rootInfeasible = true;
        return *this;
    }
    End& rootDoubts() {
        rootDisagrees = true;
        return *this;
    }
};

// Each row fixes the status and also whether the point and the bound may be reported, since these
// vary on their own: a free improving column with a point found is CPXMIP_UNBOUNDED with neither
// of them.
TEST(CbcVerdict, EveryEndOfARun) {
    const struct {
        const char* what;
        End end;
        int status;
        bool point, bound;
    } kCases[] = {
        {"finished with a point", End().point(), CPXMIP_OPTIMAL, true, true},
        {"an LP's optimum, which has no bound of its own", End().lp().point(), CPXMIP_OPTIMAL, true,
         false},
        {"solution limit", End().status(1).secondary(6).point(), CPXMIP_SOL_LIM, true, true},
        {"node limit with a point", End().status(1).secondary(3).point(), CPXMIP_NODE_LIM_FEAS,
         true, true},
        {"node limit without", End().status(1).secondary(3), CPXMIP_NODE_LIM_INFEAS, false, true},
        {"time limit with a point", End().status(1).secondary(4).point().timeLimit(),
         CPXMIP_TIME_LIM_FEAS, true, true},
        {"time limit without", End().status(1).secondary(4).timeLimit(), CPXMIP_TIME_LIM_INFEAS,
         false, true},
        // CBC also ends on its clock when it abandons an LP: without a limit, a failure.
        {"CBC's clock without a time limit, a point", End().status(1).secondary(4).point(),
         CPXMIP_FAIL_FEAS, true, true},
        {"CBC's clock without a time limit, no point", End().status(1).secondary(4),
         CPXMIP_FAIL_INFEAS, false, true},
        // A limit reached with a point decides before the relaxation's verdict.
        {"node limit with a point, relaxation unbounded",
         End().status(1).secondary(3).point().rootIsUnbounded(), CPXMIP_NODE_LIM_FEAS, true, true},
        {"CBC's difficulties with a point", End().status(2).point(), CPXMIP_FAIL_FEAS, true, true},
        {"CBC's difficulties without", End().status(2).secondary(1).proof(), CPXMIP_FAIL_INFEAS,
         false, true},
        {"a far-out LP optimum the relaxation does not confirm", End().lp().point().rootDoubts(),
         CPXMIP_FAIL_FEAS, true, false},
        {"iteration limit reached without a point", End().iterationLimit(true).proof(),
         CPXMIP_FAIL_INFEAS, false, true},
        {"proven infeasible", End().secondary(1).proof().rootIsInfeasible(), CPXMIP_INFEASIBLE,
         false, true},
        // A cutoff past the optimum leaves the search nothing to find.
        {"cut off: the search ended without any solution", End(), CPXMIP_INFEASIBLE, false, true},
        {"infeasible, but the relaxation is unbounded", End().proof().rootIsUnbounded(),
         CPXMIP_INForUNBD, false, true},
        {"infeasible under an iteration limit not reached, relaxation open",
         End().proof().iterationLimit(false), CPXMIP_FAIL_INFEAS, false, true},
        {"infeasible under an iteration limit, relaxation infeasible",
         End().proof().iterationLimit(false).rootIsInfeasible(), CPXMIP_INFEASIBLE, false, true},
        {"infeasible after the whole time limit, relaxation open", End().proof().outOfTime(),
         CPXMIP_TIME_LIM_INFEAS, false, true},
        {"infeasible after the whole time limit, relaxation infeasible",
         End().proof().outOfTime().rootIsInfeasible(), CPXMIP_INFEASIBLE, false, true},
        {"a point and CBC's unbounded", End().secondary(7).point(), CPXMIP_UNBOUNDED, true, true},
        {"a point and an unbounded relaxation", End().point().rootIsUnbounded(), CPXMIP_UNBOUNDED,
         true, true},
        {"no point, relaxation unbounded, integer columns", End().lpUnbounded(), CPXMIP_INForUNBD,
         false, true},
        {"no point, an unbounded LP", End().lp().lpUnbounded(), CPXMIP_UNBOUNDED, false, false},
        {"stopped with a point", End().status(5).point(), CPXMIP_ABORT_FEAS, true, true},
        {"stopped without", End().status(5), CPXMIP_ABORT_INFEAS, false, true},
        // An empty column improving without bound was fixed: the fixed model's point and
        // bound are not the model's.
        {"free improving column and a point", End().ray().point(), CPXMIP_UNBOUNDED, false, false},
        {"free improving column, time limit without a point",
         End().ray().status(1).secondary(4).timeLimit(), CPXMIP_TIME_LIM_INFEAS, false, false},
        {"free improving column, the rest infeasible", End().ray().secondary(1).proof(),
         CPXMIP_INFEASIBLE, false, true},
    };
    // EXPECT rather than ASSERT lets the later rows run after a failure, and the trace names the
    // row that failed.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const cpx::CbcVerdict v = cpx::cbcVerdict(c.end);
        EXPECT_EQ(v.status, c.status);
        EXPECT_EQ(v.reportsPoint, c.point);
        EXPECT_EQ(v.reportsBound, c.bound);
    }
}

// The relaxation is solved again only for a search's infeasible verdict.
TEST(CbcVerdict, RootAskedOnlyAboutAnInfeasibleSearch) {
    // A proof and a search that merely ended empty give the same status here, before the
    // relaxation has a say.
    EXPECT_EQ(cpx::searchStatus(End().proof()), CPXMIP_INFEASIBLE);
    EXPECT_EQ(cpx::searchStatus(End()), CPXMIP_INFEASIBLE);
    // The limit that was hit outranks the proof, so this is no infeasible verdict and leaves
    // nothing to ask the relaxation.
    EXPECT_EQ(cpx::searchStatus(End().proof().iterationLimit(true)), CPXMIP_FAIL_INFEAS);
    EXPECT_EQ(cpx::searchStatus(End().status(1).secondary(4).timeLimit()), CPXMIP_TIME_LIM_INFEAS);
}

TEST(WeighOptimum, BoundAgainstObjective) {
    const struct {
        const char* what;
        // In order: objective, bound, sense (1 minimises, -1 maximises), CBC's own gap at exit,
        // whether the objective moves in whole units, absolute tolerance, relative tolerance. For
        // 10 against 9.9995 the gap of 0.0005 exceeds the absolute 1e-6 but is 5e-5 of the
        // objective, within 1e-4, hence CPXMIP_OPTIMAL_TOL.
        cpx::OptimumGap gap;
        int status;
        // Has to be read along with the status: a gap beyond both tolerances still yields
        // CPXMIP_OPTIMAL, and only this flag tells it from a bound that was met.
        bool unproven;
    } kCases[] = {
        {"bound meets the objective", {10, 10, 1, -1, false, 1e-6, 1e-4}, CPXMIP_OPTIMAL, false},
        {"a bound past the objective is no gap",
         {10, 10.5, 1, -1, false, 0, 0},
         CPXMIP_OPTIMAL,
         false},
        {"relative gap within its tolerance",
         {10, 9.9995, 1, -1, false, 1e-6, 1e-4},
         CPXMIP_OPTIMAL_TOL,
         false},
        {"maximising, within the relative tolerance",
         {10, 10.0005, -1, -1, false, 1e-6, 1e-4},
         CPXMIP_OPTIMAL_TOL,
         false},
        {"absolute gap within its tolerance",
         {1e6, 1e6 - 0.5, 1, -1, false, 1, 0},
         CPXMIP_OPTIMAL_TOL,
         false},
        {"gap beyond both tolerances", {10, 9, 1, -1, false, 1e-6, 1e-4}, CPXMIP_OPTIMAL, true},
        {"integer steps: under one unit is met",
         {10, 9.2, 1, -1, true, 0, 0},
         CPXMIP_OPTIMAL,
         false},
        {"integer steps: a whole unit is not", {10, 9, 1, -1, true, 0, 0}, CPXMIP_OPTIMAL, true},
        {"CBC's own gap at exit counts", {10, 10, 1, 0.5, false, 1, 0}, CPXMIP_OPTIMAL_TOL, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const cpx::OptimumWeight w = cpx::weighOptimum(c.gap);
        EXPECT_EQ(w.status, c.status);
        EXPECT_EQ(w.unproven, c.unproven);
    }
}

// After a stop, an optimal status survives only with a checked point and a proven bound.
// Everything else turns into one of the two abort statuses, even an infeasible verdict or a time
// limit with a point.
TEST(StoppedStatus, AStopKeepsOnlyAClosedSearchsStatus) {
    EXPECT_EQ(cpx::stoppedStatus(true), CPXMIP_ABORT_FEAS);
    EXPECT_EQ(cpx::stoppedStatus(false), CPXMIP_ABORT_INFEAS);
    const struct {
        int status;
        // checkedPoint also picks the abort status: CPXMIP_OPTIMAL without a checked point becomes
        // CPXMIP_ABORT_INFEAS, while with one but unproven it becomes CPXMIP_ABORT_FEAS.
        bool checkedPoint, unproven;
        int expected;
    } kCases[] = {
        {CPXMIP_OPTIMAL, true, false, CPXMIP_OPTIMAL},
        {CPXMIP_OPTIMAL_TOL, true, false, CPXMIP_OPTIMAL_TOL},
        {CPXMIP_OPTIMAL, true, true, CPXMIP_ABORT_FEAS},
        {CPXMIP_TIME_LIM_FEAS, true, false, CPXMIP_ABORT_FEAS},
        {CPXMIP_OPTIMAL, false, false, CPXMIP_ABORT_INFEAS},
        {CPXMIP_INFEASIBLE, false, false, CPXMIP_ABORT_INFEAS},
    };
    // These rows carry no description, so the message prints the three inputs to identify the one
    // that failed.
    for (const auto& c : kCases) {
        EXPECT_EQ(cpx::gentlyStoppedStatus(c.status, c.checkedPoint, c.unproven), c.expected)
            << c.status << " " << c.checkedPoint << " " << c.unproven;
    }
}

}  // namespace

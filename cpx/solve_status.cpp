#include "cpx/solve_status.h"

#include <algorithm>
#include <cmath>

#include "cpx/cpx_api.h"

namespace cpx {

int searchStatus(const CbcEndState& s) {
    const int secondary = s.secondaryStatus;
    // A solution in hand decides first: after a start that is already optimal, CBC can call
    // the cut-off relaxation infeasible while it reports the start as optimal.
    if (s.modelStatus == 2) return s.found ? CPXMIP_FAIL_FEAS : CPXMIP_FAIL_INFEAS;
    // CBC also ends on its clock when an LP of the search is abandoned; without a limit in
    // force that is no time limit, and the search gave up.
    if (secondary == 4 && !s.timeLimitSet) return s.found ? CPXMIP_FAIL_FEAS : CPXMIP_FAIL_INFEAS;
    if (s.found) {
        if (secondary == 3) return CPXMIP_NODE_LIM_FEAS;
        if (secondary == 4) return CPXMIP_TIME_LIM_FEAS;
        if (secondary == 6) return CPXMIP_SOL_LIM;
        // A feasible point and an unbounded relaxation make an unbounded model (the data are
        // rational), whatever CBC says of the point.
        if (secondary == 7 || s.rootUnbounded) return CPXMIP_UNBOUNDED;
        if (s.rootDisagrees) return CPXMIP_FAIL_FEAS;
        // The caller weighs the bound against the objective.
        return s.modelStatus == 0 ? CPXMIP_OPTIMAL : CPXMIP_ABORT_FEAS;
    }
    // CBC ends a search cut short by its iteration limit as if finished; without a solution
    // that would read as a proof of infeasibility.
    if (s.iterationLimitHit) return CPXMIP_FAIL_INFEAS;
    if (secondary == 1 || s.provenInfeasible) return CPXMIP_INFEASIBLE;
    // Without integer columns the unbounded relaxation is the answer.
    if (secondary == 7 || s.continuousUnbounded)
        return s.anyInteger ? CPXMIP_INForUNBD : CPXMIP_UNBOUNDED;
    if (secondary == 3) return CPXMIP_NODE_LIM_INFEAS;
    if (secondary == 4) return CPXMIP_TIME_LIM_INFEAS;
    // A search that ended without any solution.
    return s.modelStatus == 0 ? CPXMIP_INFEASIBLE : CPXMIP_ABORT_INFEAS;
}

CbcVerdict cbcVerdict(const CbcEndState& s) {
    CbcVerdict v;
    v.status = searchStatus(s);
    if (v.status == CPXMIP_INFEASIBLE) {
        // CLP calls some unbounded relaxations infeasible, and CBC then the model. An
        // unbounded relaxation leaves open which of the two the model is.
        if (s.rootUnbounded) v.status = CPXMIP_INForUNBD;
        // CBC's count leaves out iterations its root spends, so a limit it ran into there
        // can go unseen: under a limit only an infeasible relaxation proves infeasibility.
        else if (s.iterationLimitSet && !s.rootInfeasible)
            v.status = CPXMIP_FAIL_INFEAS;
        // Nor does a search that ran out of time prove it, whatever CBC calls it.
        else if (s.timeLimitReached && !s.rootInfeasible)
            v.status = CPXMIP_TIME_LIM_INFEAS;
    }
    if (s.unboundedRay && v.status != CPXMIP_INFEASIBLE) {
        // A feasible rest plus the free improving column: unbounded. Without a feasible
        // point yet, the limit's status stands. The point and bound are of the fixed model.
        if (s.found) v.status = CPXMIP_UNBOUNDED;
        return v;
    }
    v.reportsPoint = s.found;
    v.reportsBound = s.anyInteger;
    return v;
}

int stoppedStatus(bool solutionSeen) {
    return solutionSeen ? CPXMIP_ABORT_FEAS : CPXMIP_ABORT_INFEAS;
}

int gentlyStoppedStatus(int status, bool checkedPoint, bool unproven) {
    const bool closed = (status == CPXMIP_OPTIMAL || status == CPXMIP_OPTIMAL_TOL) && !unproven;
    return checkedPoint && closed ? status : stoppedStatus(checkedPoint);
}

OptimumWeight weighOptimum(const OptimumGap& g) {
    double gap = std::max(0.0, g.objsense * (g.objective - g.bound));
    if (g.gapAtExit > 0) gap = std::max(gap, g.gapAtExit);
    const double scale = std::max(1.0, std::fabs(g.objective));
    const bool met = gap <= 1e-9 * scale || (g.stepObjective && gap < 1 - 1e-6);
    const bool withinTolerance = gap <= g.absoluteGap + 1e-9 * scale ||
                                 gap <= g.relativeGap * std::fabs(g.objective) + 1e-9 * scale;
    return {!met && withinTolerance ? CPXMIP_OPTIMAL_TOL : CPXMIP_OPTIMAL,
            !met && !withinTolerance};
}

}  // namespace cpx

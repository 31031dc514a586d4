// What the end of a solve means as a status: pure functions of the facts gathered at the end,
// so that each path can be tried without a solve.
#ifndef CPX_SOLVE_STATUS_H
#define CPX_SOLVE_STATUS_H

namespace cpx {

// The facts of a finished CBC run that its status rests on.
struct CbcEndState {
    int modelStatus = 0;      // CbcModel::status(): 0 finished, 2 difficulties, else stopped
    int secondaryStatus = 0;  // CbcModel::secondaryStatus(): 1 infeasible, 3 nodes, 4 time,
                              // 6 solutions, 7 unbounded
    bool found = false;       // a point in hand (for an LP, only one CLP proved optimal)
    bool anyInteger = false;
    bool provenInfeasible = false;     // CbcModel::isProvenInfeasible()
    bool continuousUnbounded = false;  // CbcModel::isContinuousUnbounded()
    bool iterationLimitSet = false;
    bool iterationLimitHit = false;  // the search's count reached the limit
    bool timeLimitSet = false;       // a time limit was in force
    bool timeLimitReached = false;   // the run took the whole time limit
    bool unboundedRay = false;       // an empty column improving without bound was fixed
    // The root relaxation solved again by the primal simplex without presolve: consulted
    // for a point (of an integer model, far out, or at a loosened optimality tolerance) and
    // for a search that found the model infeasible.
    bool rootUnbounded = false;
    bool rootInfeasible = false;
    bool rootDisagrees = false;  // it does not confirm a far-out LP optimum
};

struct CbcVerdict {
    int status = 0;
    bool reportsPoint = false;  // the point goes to the caller
    bool reportsBound = false;  // CBC's bound goes to the caller, when it is finite
};

// The status CBC's search gives before the root relaxation is asked about an infeasible
// verdict (the caller solves the root only then).
int searchStatus(const CbcEndState& s);
CbcVerdict cbcVerdict(const CbcEndState& s);

// A search ended outright on request: a point had been seen, or not.
int stoppedStatus(bool solutionSeen);

// A search ended gently on request keeps its checked point; its status stands only when it
// had closed the search.
int gentlyStoppedStatus(int status, bool checkedPoint, bool unproven);

// How far an "optimal" point's objective is from the search's bound, in the model's units.
struct OptimumGap {
    double objective;
    double bound;
    int objsense;
    double gapAtExit;    // the gap CBC reported on stopping at its tolerances, or <= 0
    bool stepObjective;  // the objective takes integer values only
    double absoluteGap;  // the tolerances in force
    double relativeGap;
};
struct OptimumWeight {
    int status;     // CPXMIP_OPTIMAL when the bound meets the objective, else _OPTIMAL_TOL
    bool unproven;  // the gap is beyond both tolerances
};
OptimumWeight weighOptimum(const OptimumGap& g);

}  // namespace cpx

#endif

#include "cpx/checked_solve.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "cpx/cpx_api.h"
#include "cpx/duplicate_columns.h"
#include "cpx/isolated_run.h"
#include "cpx/model_scaling.h"
#include "cpx/ranged_rows.h"
#include "cpx/solution_check.h"
#include "cpx/solve_status.h"

namespace cpx {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool screenOn(const Environment& env) { return env.params.get(CPX_PARAM_SCRIND) != 0; }

// v == trunc(v) without a library call per column; beyond 2^52 every double is whole.
bool isWhole(double v) {
    return !(std::fabs(v) < 4503599627370496.0) ? !std::isnan(v)
                                                : v == static_cast<double>(static_cast<int64_t>(v));
}

// The objective takes integer values only: every column with a cost is an integer column
// with an integer cost. Then a bound within one unit of the incumbent proves it optimal.
bool integralObjective(const ModelData& d) {
    for (int j = 0; j < d.ncols; ++j)
        if (d.cost[j] != 0 && (!d.isInteger(j) || !isWhole(d.cost[j]))) return false;
    return true;
}

// Solves this quick get a second opinion with CBC's preprocessing switched: on small models
// it now and then fixes a column wrongly, and there a second run costs next to nothing.
constexpr double kSecondOpinionSeconds = 0.1;

// One CBC run with what was learnt of it, in the model's own units.
struct Attempt {
    IsolatedOutcome outcome;
    SolveResult result;
    std::string fault;      // why the point breaks the model, when it does
    bool unproven = false;  // "optimal", but the search's bound leaves too wide a gap
    bool suspect = false;   // a step CBC is known to get wrong decided the answer
    bool checkedPoint() const { return result.hasSolution && fault.empty(); }
    // What a checked point's status proves: a conclusion (2: optimal, unbounded), nothing
    // (1: a limit or a failure stopped the search), or less than it claims (0: "optimal" with
    // too wide a gap).
    int proof() const {
        if (unproven) return 0;
        const int s = result.status;
        return s == CPXMIP_OPTIMAL || s == CPXMIP_OPTIMAL_TOL || s == CPXMIP_UNBOUNDED ? 2 : 1;
    }
    // How much a verdict without a point is worth: none, a limit reached, or a conclusion
    // (infeasible, unbounded), the more when no suspect step drew it.
    int verdictWeight() const {
        if (outcome.kind != IsolatedOutcome::Finished || result.hasSolution) return 0;
        const int s = result.status;
        const bool conclusive =
            s == CPXMIP_INFEASIBLE || s == CPXMIP_UNBOUNDED || s == CPXMIP_INForUNBD;
        return conclusive ? (suspect ? 2 : 3) : 1;
    }
};

// Models CBC need not see: without columns, or with a column or row no value can meet.
// True when result holds the answer.
bool answeredWithoutCbc(const ModelData& d, const ParamValues& params, SolveResult& result) {
    if (d.ncols == 0) {
        // Nothing to choose: feasible exactly when every row admits zero activity.
        bool feasible = true;
        for (int i = 0; i < d.nrows; ++i)
            feasible = feasible && d.rowLower[i] <= 0 && d.rowUpper[i] >= 0;
        result.status = feasible ? CPXMIP_OPTIMAL : CPXMIP_INFEASIBLE;
        result.hasSolution = feasible;
        result.activity.assign(d.nrows, 0.0);
        return true;
    }
    // No finite value lies in [+inf, ...] or [..., -inf] (CLP crashes on such bounds), nor
    // between bounds that cross, nor an integer between bounds with none between them (CBC
    // ignores crossed bounds and answers for the model without them).
    const double feasibility = params.get(CPX_PARAM_EPRHS);
    const double integrality = std::max(params.get(CPX_PARAM_EPINT), 1e-9);
    bool unreachable = false;
    for (int j = 0; j < d.ncols; ++j) {
        double lo = d.colLower(j), up = d.colUpper(j);
        // A column a unit wide or more holds an integer: no rounding (a library call) needed.
        if (up - lo >= 1) continue;
        if (d.isInteger(j)) {
            lo = std::ceil(lo - integrality);
            up = std::floor(up + integrality);
        }
        unreachable = unreachable || lo == kInf || up == -kInf ||
                      lo - up > feasibility * std::max(1.0, std::fabs(up));
    }
    for (int i = 0; i < d.nrows; ++i)
        unreachable = unreachable || d.rowLower[i] == kInf || d.rowUpper[i] == -kInf;
    if (!unreachable) return false;
    result.status = CPXMIP_INFEASIBLE;
    return true;
}

// Limits on the objective are in its units; a scaled cutoff past the layer's infinity runs as
// the table says (CBC aborts on cutoffs below -1e30).
ParamValues paramsForScaledObjective(ParamValues params, double objectiveFactor) {
    if (objectiveFactor == 1) return params;
    for (int number : {CPX_PARAM_CUTUP, CPX_PARAM_CUTLO, CPX_PARAM_EPAGAP}) {
        const ParamInfo* info = findParam(number);
        const double v = params.get(info);
        if (std::fabs(v) < 1e75) params.set(info, valueInForce(info, v * objectiveFactor));
    }
    return params;
}

// The model as CBC is to see it: identical columns merged, ranged rows split, badly scaled
// rows and objective scaled. A step with nothing to do copies nothing, so a model no step
// changes goes to CBC as given.
class CbcView {
  public:
    explicit CbcView(const ModelData& d) : merged(mergeDuplicateColumns(d)) {
        model_ = merged.changed ? &merged.data : &d;
        if (hasRangedRows(*model_)) {
            own_ = splitRangedRows(*model_);
            model_ = &own_;
        }
        const CbcScaling scaling = scalingForCbc(*model_);
        objectiveFactor_ = scaling.objectiveFactor;
        if (!scaling.changed()) return;
        if (model_ != &own_) {
            own_ = *model_;
            model_ = &own_;
        }
        applyScaling(own_, scaling);
    }
    CbcView(const CbcView&) = delete;
    CbcView& operator=(const CbcView&) = delete;

    const MergedModel merged;
    const ModelData& model() const { return *model_; }
    // CBC's objective = objectiveFactor() * the model's
    double objectiveFactor() const { return objectiveFactor_; }

  private:
    ModelData own_;  // the model CBC sees, when some step changed it
    const ModelData* model_ = nullptr;
    double objectiveFactor_ = 1;
};

// One solve: the model as given, as merged and scaled for CBC, the parameters the runs get
// and the time they have used.
class CheckedSolve {
  public:
    CheckedSolve(const ModelData& d, const Environment& env,
                 std::chrono::steady_clock::time_point started)
        : d_(d),
          env_(env),
          cbc_(d),
          params_(paramsForScaledObjective(env.params, cbc_.objectiveFactor())),
          feasibility_(env.params.get(CPX_PARAM_EPRHS)),
          integrality_(std::max(env.params.get(CPX_PARAM_EPINT), 1e-9)),
          relativeGap_(params_.get(CPX_PARAM_EPGAP)),
          absoluteGap_(params_.get(CPX_PARAM_EPAGAP) / cbc_.objectiveFactor()),
          stepObjective_(integralObjective(d)),
          timeLimit_(params_.get(CPX_PARAM_TILIM)),
          started_(started) {
        watch_.gentleStop = env.stopKeepsIncumbent;
        watch_.timeLimit = timeLimit_;
        watch_.deadline = deadlineAfter(started_, timeLimit_);
        if (env.progressFunction) {
            // CBC minimises the scaled model; the caller hears of the model as given.
            const double toModel = d.objsense / cbc_.objectiveFactor();
            const Environment* e = &env;
            watch_.progress = [e, toModel](double nodes, double incumbent, double bound,
                                           double seconds) {
                e->progressFunction(e->progressHandle, nodes, incumbent * toModel, bound * toModel,
                                    seconds);
            };
        }
    }

    int solve(SolveResult& result);

  private:
    double elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    }
    // What is left of the user's time limit.
    double timeLeft() const {
        return timeLimit_ < 1e75 ? std::max(0.0, timeLimit_ - elapsed()) : timeLimit_;
    }
    // The user's time is used up: no further run.
    bool outOfTime() const { return timeLimit_ < 1e75 && timeLeft() <= 0; }
    Attempt run(const CbcSettings& settings);
    int lastAnswer(const Attempt& a, SolveResult& result);
    void settleInfeasible(const CbcSettings& first, SolveResult& result);

    const ModelData& d_;
    const Environment& env_;
    const CbcView cbc_;
    ParamValues params_;
    const double feasibility_, integrality_;  // the user's, for the check of a point
    const double relativeGap_, absoluteGap_;
    const bool stepObjective_;
    const double timeLimit_;
    const std::chrono::steady_clock::time_point started_;
    IsolatedWatch watch_;
};

// One run in the worker, its point taken back to the model as given and checked there.
Attempt CheckedSolve::run(const CbcSettings& settings) {
    auto logLine = [this](const std::string& line) { say(env_, line); };
    Attempt a;
    a.outcome = runCbcIsolated(cbc_.model(), params_, settings, logLine, env_.terminate, watch_);
    if (a.outcome.kind != IsolatedOutcome::Finished) return a;
    // The point moves over (a large model's is megabytes); the report's scalars stay.
    CbcReport& report = a.outcome.report;
    a.result = std::move(report.result);
    if (report.boundKnown) {
        a.result.bound = report.result.bound / cbc_.objectiveFactor();
        a.result.hasBound = true;
    }
    a.suspect = report.emptiedByPreprocessing ||
                (report.infeasibleInPreprocessing && !report.result.hasSolution);
    SolveResult& r = a.result;
    if (!r.hasSolution) return a;
    if (cbc_.merged.changed) r.x = splitMergedPoint(d_, cbc_.merged, r.x);
    r.activity = rowActivities(d_, r.x);
    r.objective = objectiveValue(d_, r.x);
    r.bound = report.boundKnown ? report.result.bound / cbc_.objectiveFactor() : r.objective;
    a.fault = pointFault(d_, r.x, r.activity, feasibility_, integrality_);
    // A search stopped on time whose bound proves its point closed the search all the same
    // (CBC's threads can stall for seconds once the search is done, and then it reports the
    // time limit).
    const bool timeUp = r.status == CPXMIP_TIME_LIM_FEAS && report.boundKnown;
    if (!a.fault.empty() || (r.status != CPXMIP_OPTIMAL && !timeUp)) return a;
    // CBC's "optimal" is weighed here: 101 when its bound meets the incumbent, 102 when a gap
    // within the tolerances is left.
    const OptimumWeight w =
        weighOptimum({r.objective, r.bound, d_.objsense, report.gapAtExit / cbc_.objectiveFactor(),
                      stepObjective_, absoluteGap_, relativeGap_});
    if (timeUp && w.unproven) return a;
    r.status = w.status;
    a.unproven = w.unproven;
    return a;
}

// Under a loosened tolerance CBC can drop every point it finds and call a feasible model
// infeasible; that verdict stands only when a run at the default tolerances agrees.
void CheckedSolve::settleInfeasible(const CbcSettings& first, SolveResult& result) {
    if (result.status != CPXMIP_INFEASIBLE || result.hasSolution) return;
    const int tolerances[] = {CPX_PARAM_EPRHS, CPX_PARAM_EPOPT, CPX_PARAM_EPINT};
    bool loosened = false;
    for (int number : tolerances)
        loosened = loosened || params_.get(number) > findParam(number)->defaultValue;
    if (!loosened) return;
    if (outOfTime()) {
        // No time to confirm it: the verdict stays open.
        result = SolveResult();
        result.status = CPXMIP_TIME_LIM_INFEAS;
        return;
    }
    for (int number : tolerances) params_.reset(number);
    if (screenOn(env_))
        say(env_,
            "The solver called the model infeasible at loosened tolerances; "
            "solving again at the default ones to confirm.\n");
    params_.set(findParam(CPX_PARAM_TILIM), timeLeft());
    const Attempt c = run(first);
    if (c.outcome.kind == IsolatedOutcome::Stopped) {
        result = SolveResult();
        result.status = stoppedStatus(c.outcome.solutionSeen);
    } else if (c.checkedPoint()) {
        result = c.result;
        if (c.unproven) result.status = CPXMIP_FAIL_FEAS;
    } else if (c.verdictWeight() == 0 || c.result.status != CPXMIP_INFEASIBLE) {
        // No proof either way: a limit's status when the run stopped at one.
        const SolveResult limit = c.result;
        result = SolveResult();
        result.status = c.verdictWeight() > 0 ? limit.status : CPXMIP_FAIL_INFEAS;
    }
}

// The user's time ran out with the first run's answer in doubt: its checked point, else the
// time limit's status (a verdict not settled within the limit proves nothing).
int CheckedSolve::lastAnswer(const Attempt& a, SolveResult& result) {
    if (a.outcome.kind == IsolatedOutcome::Failed) {
        say(env_, "CBC failed: " + a.outcome.failure + "\n");
        return CPXERR_SOLVER_FAILED;
    }
    if (a.checkedPoint()) {
        result = a.result;
        if (a.unproven) result.status = CPXMIP_FAIL_FEAS;
        return 0;
    }
    if (a.result.hasSolution)
        say(env_, "No point the solver gave passed its check (" + a.fault + ").\n");
    const bool settled = !a.result.hasSolution && !a.suspect;
    result = settled ? a.result : SolveResult();
    if (!settled) result.status = CPXMIP_TIME_LIM_INFEAS;
    return 0;
}

int CheckedSolve::solve(SolveResult& result) {
    CbcSettings first;
    first.preprocess = first.presolve = params_.get(CPX_PARAM_PREIND) != 0;
    Attempt a = run(first);
    const double firstSeconds = elapsed();
    if (a.outcome.kind == IsolatedOutcome::Stopped) {
        result.status = stoppedStatus(a.outcome.solutionSeen);
        return 0;
    }
    if (a.outcome.stoppedGently) {
        // Stopped on request with what the search had: its point, when the point passes the
        // check, and no second run.
        result = a.result;
        result.hasSolution = a.checkedPoint();
        result.status = gentlyStoppedStatus(a.result.status, a.checkedPoint(), a.unproven);
        return 0;
    }
    const bool pointFailed = a.result.hasSolution && !a.fault.empty();
    // CBC's time limit well before the user's ran out proves nothing of the model: the rest of
    // the time goes to a second run, when it is at least what the first took (CBC's clock ends
    // some searches seconds early; a second run with less time seldom gets past its root).
    const int firstStatus = a.outcome.kind == IsolatedOutcome::Finished ? a.result.status : 0;
    const bool earlyTimeLimit =
        (firstStatus == CPXMIP_TIME_LIM_FEAS || firstStatus == CPXMIP_TIME_LIM_INFEAS) &&
        firstSeconds < 0.9 * timeLimit_ && timeLeft() >= firstSeconds;
    const bool doubt = a.outcome.kind == IsolatedOutcome::Failed || pointFailed || a.unproven ||
                       a.suspect || earlyTimeLimit;
    const bool quick = firstSeconds < kSecondOpinionSeconds;
    if (!doubt && !quick) {
        result = std::move(a.result);
        settleInfeasible(first, result);
        return 0;
    }
    if (outOfTime()) return lastAnswer(a, result);

    // A second run with CBC's preprocessing switched the other way: the faults it is known
    // for (a wrong fix of a column, a point that breaks a row, an abort without it) are not
    // shared by the two ways. Probing's cuts are off in it too: they cut off the optimum of
    // some small models with either preprocessing.
    const bool screen = screenOn(env_);
    if (a.outcome.kind == IsolatedOutcome::Failed) {
        say(env_, "CBC failed: " + a.outcome.failure + "\n");
    } else if (screen && !doubt) {
        say(env_, "A second opinion with CBC's preprocessing switched and probing off:\n");
    } else if (screen) {
        say(env_, pointFailed ? "The solver's point was checked and refused (" + a.fault +
                                    "); solving again.\n"
                  : a.unproven ? "The solver's bound does not prove its optimum; solving again.\n"
                  : earlyTimeLimit
                      ? "The solver stopped on the time limit before it ran out; solving again.\n"
                      : "CBC's preprocessing decided the model alone; solving again without it "
                        "to confirm.\n");
    }
    CbcSettings second = first;
    second.preprocess = !first.preprocess;
    second.presolve = true;
    second.probing = false;
    // A second opinion without doubt gets a few times the first run's time, no more.
    double secondLimit = timeLeft();
    if (!doubt) secondLimit = std::min(secondLimit, std::max(0.05, 3 * firstSeconds));
    params_.set(findParam(CPX_PARAM_TILIM), secondLimit);
    Attempt b = run(second);
    // A second opinion cut short by its own limit that beats the first run's answer shows
    // that answer wrong: the second run gets the user's time to finish.
    const bool cutShort =
        b.result.status == CPXMIP_TIME_LIM_FEAS && b.checkedPoint() &&
        (!a.checkedPoint() || d_.objsense * (b.result.objective - a.result.objective) <
                                  -1e-9 * std::max(1.0, std::fabs(a.result.objective)));
    if (!doubt && cutShort && secondLimit < timeLimit_ && !outOfTime()) {
        params_.set(findParam(CPX_PARAM_TILIM), timeLeft());
        b = run(second);
    }
    if (b.outcome.kind == IsolatedOutcome::Stopped) {
        result.status = stoppedStatus(b.outcome.solutionSeen || a.outcome.solutionSeen);
        return 0;
    }
    // A second opinion's crash is news only when the first answer was in doubt.
    if (b.outcome.kind == IsolatedOutcome::Failed && (doubt || screen))
        say(env_, "CBC failed: " + b.outcome.failure + "\n");

    // The better of the checked points wins: a checked point better than another run's
    // "optimum" shows that optimum wrong. On a tie the one that proves its status does (a run
    // stopped at a limit proves nothing), and then the run with the user's own settings.
    const Attempt* best = nullptr;
    for (const Attempt* x : {&a, &b}) {
        if (!x->checkedPoint()) continue;
        const double margin = 1e-9 * std::max(1.0, std::fabs(x->result.objective));
        const double better =
            best ? d_.objsense * (best->result.objective - x->result.objective) : 0;
        if (!best || better > margin || (better > -margin && x->proof() > best->proof())) best = x;
    }
    if (best) {
        result = best->result;
        // A feasible point without a proof of optimality is not reported as optimal.
        if (best->unproven) result.status = CPXMIP_FAIL_FEAS;
        return 0;
    }
    // No checked point: the weightier verdict stands, the user's own settings' on a tie.
    if (a.verdictWeight() > 0 || b.verdictWeight() > 0) {
        result = b.verdictWeight() > a.verdictWeight() ? b.result : a.result;
        settleInfeasible(first, result);
        return 0;
    }
    if (a.outcome.kind == IsolatedOutcome::Failed && b.outcome.kind == IsolatedOutcome::Failed)
        return CPXERR_SOLVER_FAILED;
    // Every point the runs gave broke the model.
    say(env_, "No point the solver gave passed its check (" +
                  (a.fault.empty() ? b.fault : a.fault) + ").\n");
    result.status = CPXMIP_FAIL_INFEAS;
    return 0;
}

}  // namespace

int solveChecked(const ModelData& model, const Environment& env, SolveResult& result) {
    // The time limit counts from here: the merge and scaling of the model take their share.
    const auto started = std::chrono::steady_clock::now();
    result = SolveResult();
    if (answeredWithoutCbc(model, env.params, result)) return 0;
    return CheckedSolve(model, env, started).solve(result);
}

}  // namespace cpx

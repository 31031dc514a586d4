#include "cpx/cbc_problem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "cpx/cpx_api.h"
#include "cpx/duplicate_columns.h"
#include "cpx/isolated_run.h"
#include "cpx/model_scaling.h"
#include "cpx/mps_writer.h"
#include "cpx/ranged_rows.h"
#include "cpx/solution_check.h"
#include "cpx/solve_status.h"

namespace cpx {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

double bound(double v) {
    if (v >= CPX_INFBOUND) return kInf;
    if (v <= -CPX_INFBOUND) return -kInf;
    return v;
}

bool isNan(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (std::isnan(v[i])) return true;
    return false;
}

// A cost or coefficient at the library's infinity is no number a model can use, and CLP
// asserts on such costs (ending the whole process).
bool isHuge(double v) { return std::fabs(v) >= CPX_INFBOUND; }

// Beyond this ratio between its largest and smallest nonzero cost, an objective cannot be
// weighed in double precision at the solver's tolerances: the small costs vanish and CBC
// answers for another model.
constexpr double kCostRatioLimit = 1e12;

}  // namespace

bool CbcProblem::objectiveWithinReach(const double* objective, int n) {
    double largest = 0, smallest = kInf;
    for (int j = 0; j < n; ++j) {
        const double c = std::fabs(objective[j]);
        if (c == 0) continue;
        largest = std::max(largest, c);
        smallest = std::min(smallest, c);
    }
    if (largest <= kCostRatioLimit * smallest) return true;
    char text[256];
    std::snprintf(text, sizeof text,
                  "The objective's nonzero costs span %g to %g, more than %g apart; the solver "
                  "cannot weigh them in double precision. Rescale the objective.\n",
                  smallest, largest, kCostRatioLimit);
    refusal_ = text;
    return false;
}

namespace {

}  // namespace

int CbcProblem::copyLp(int numcols, int numrows, int objsense, const double* objective,
                       const double* rhs, const char* sense, const int* matbeg,
                       const int* matcnt, const int* matind, const double* matval,
                       const double* lb, const double* ub, const double* rngval) {
    refusal_.clear();
    if (numcols < 0 || numrows < 0 || (objsense != 1 && objsense != -1))
        return CPXERR_BAD_ARGUMENT;
    if (numcols > 0 && (!matbeg || !matcnt)) return CPXERR_NULL_POINTER;
    ModelData d;
    d.name = data_.name;
    d.ncols = numcols;
    d.nrows = numrows;
    d.objsense = objsense;
    d.cost.assign(numcols, 0.0);
    d.lb.assign(numcols, 0.0);
    d.ub.assign(numcols, kInf);
    d.colStart.assign(1, 0);
    std::vector<int> seenInColumn(numrows, -1);
    for (int j = 0; j < numcols; ++j) {
        if (matcnt[j] < 0) return CPXERR_COUNT_RANGE;
        if (matcnt[j] > 0 && (!matind || !matval)) return CPXERR_NULL_POINTER;
        if (matcnt[j] > 0 && matbeg[j] < 0) return CPXERR_INDEX_RANGE;
        for (int k = matbeg[j]; k < matbeg[j] + matcnt[j]; ++k) {
            if (matind[k] < 0 || matind[k] >= numrows) return CPXERR_ROW_INDEX_RANGE;
            if (std::isnan(matval[k])) return CPXERR_NAN;
            if (isHuge(matval[k])) return CPXERR_BAD_ARGUMENT;
            if (seenInColumn[matind[k]] == j) return CPXERR_DUP_ENTRY;
            seenInColumn[matind[k]] = j;
            if (matval[k] == 0) continue;
            d.rowIndex.push_back(matind[k]);
            d.value.push_back(matval[k]);
        }
        d.colStart.push_back(static_cast<int>(d.rowIndex.size()));
    }
    if ((objective && isNan(objective, numcols)) || (lb && isNan(lb, numcols)) ||
        (ub && isNan(ub, numcols)) || (rhs && isNan(rhs, numrows)) ||
        (rngval && isNan(rngval, numrows)))
        return CPXERR_NAN;
    if (objective && std::any_of(objective, objective + numcols, isHuge))
        return CPXERR_BAD_ARGUMENT;
    if (objective && !objectiveWithinReach(objective, numcols)) return CPXERR_BAD_ARGUMENT;
    for (int j = 0; j < numcols; ++j) {
        if (objective) d.cost[j] = objective[j];
        if (lb) d.lb[j] = bound(lb[j]);
        if (ub) d.ub[j] = bound(ub[j]);
    }
    d.sense.assign(numrows, 'E');
    d.rhs.assign(numrows, 0.0);
    d.rngval.assign(numrows, 0.0);
    d.rowLower.resize(numrows);
    d.rowUpper.resize(numrows);
    for (int i = 0; i < numrows; ++i) {
        if (sense) d.sense[i] = sense[i];
        if (rhs) d.rhs[i] = bound(rhs[i]);
        if (rngval) d.rngval[i] = rngval[i];
        double b = d.rhs[i];
        switch (d.sense[i]) {
        case 'E': d.rowLower[i] = d.rowUpper[i] = b; break;
        case 'L': d.rowLower[i] = -kInf; d.rowUpper[i] = b; break;
        case 'G': d.rowLower[i] = b; d.rowUpper[i] = kInf; break;
        case 'R':
            // [rhs, rhs + r] for r >= 0, [rhs + r, rhs] for r < 0.
            d.rowLower[i] = d.rngval[i] >= 0 ? b : b + d.rngval[i];
            d.rowUpper[i] = d.rngval[i] >= 0 ? b + d.rngval[i] : b;
            // An infinite rhs with a range of the other infinity leaves that end open.
            if (std::isnan(d.rowLower[i])) d.rowLower[i] = -kInf;
            if (std::isnan(d.rowUpper[i])) d.rowUpper[i] = kInf;
            break;
        default: return CPXERR_BAD_SENSE;
        }
    }
    data_ = std::move(d);
    result_ = SolveResult();
    return 0;
}

int CbcProblem::copyCtype(const char* xctype) {
    if (!xctype) return CPXERR_NULL_POINTER;
    std::vector<char> types(xctype, xctype + data_.ncols);
    for (char c : types)
        if (c != 'C' && c != 'B' && c != 'I') return CPXERR_BAD_CTYPE;
    data_.ctype = std::move(types);
    result_ = SolveResult();
    return 0;
}

int CbcProblem::copyMipStart(int cnt, const int* indices, const double* values) {
    if (cnt < 0 || cnt > data_.ncols) return CPXERR_COUNT_RANGE;
    if (cnt > 0 && (!indices || !values)) return CPXERR_NULL_POINTER;
    for (int i = 0; i < cnt; ++i) {
        if (indices[i] < 0 || indices[i] >= data_.ncols) return CPXERR_COL_INDEX_RANGE;
        if (std::isnan(values[i])) return CPXERR_NAN;
    }
    data_.startIndex.assign(indices, indices + cnt);
    data_.startValue.assign(values, values + cnt);
    return 0;
}

int CbcProblem::writeMps(const char* filename) const { return writeMpsFile(data_, filename); }

double CbcProblem::slack(int i) const {
    double ax = result_.activity[i];
    return data_.sense[i] == 'R' ? ax - data_.rhs[i] : data_.rhs[i] - ax;
}


namespace {

bool screenOn(const Environment& env) { return env.params.get(CPX_PARAM_SCRIND) != 0; }

// The objective takes integer values only: every column with a cost is an integer column
// with an integer cost. Then a bound within one unit of the incumbent proves it optimal.
bool integralObjective(const ModelData& d) {
    for (int j = 0; j < d.ncols; ++j)
        if (d.cost[j] != 0 && (!d.isInteger(j) || d.cost[j] != std::trunc(d.cost[j])))
            return false;
    return true;
}

// Solves this quick get a second opinion with CBC's preprocessing switched: on small models
// it now and then fixes a column wrongly, and there a second run costs next to nothing.
constexpr double kSecondOpinionSeconds = 0.1;

// One CBC run with what was learnt of it, in the model's own units.
struct Attempt {
    IsolatedOutcome outcome;
    SolveResult result;
    std::string fault;       // why the point breaks the model, when it does
    bool unproven = false;   // "optimal", but the search's bound leaves too wide a gap
    bool suspect = false;    // a step CBC is known to get wrong decided the answer
    bool checkedPoint() const { return result.hasSolution && fault.empty(); }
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

}  // namespace

int CbcProblem::optimize(const Environment& env) {
    result_ = SolveResult();
    const ModelData& d = data_;
    if (d.ncols == 0) {
        // Nothing to choose: feasible exactly when every row admits zero activity.
        bool feasible = true;
        for (int i = 0; i < d.nrows; ++i)
            feasible = feasible && d.rowLower[i] <= 0 && d.rowUpper[i] >= 0;
        result_.status = feasible ? CPXMIP_OPTIMAL : CPXMIP_INFEASIBLE;
        result_.hasSolution = feasible;
        result_.activity.assign(d.nrows, 0.0);
        return 0;
    }
    // No finite value lies in [+inf, ...] or [..., -inf] (CLP crashes on such bounds), nor
    // between bounds that cross, nor an integer between bounds with none between them (CBC
    // ignores crossed bounds and answers for the model without them).
    const double feasibility = env.params.get(CPX_PARAM_EPRHS);
    const double integrality = std::max(env.params.get(CPX_PARAM_EPINT), 1e-9);
    bool unreachable = false;
    for (int j = 0; j < d.ncols; ++j) {
        double lo = d.colLower(j), up = d.colUpper(j);
        if (d.isInteger(j)) {
            lo = std::ceil(lo - integrality);
            up = std::floor(up + integrality);
        }
        unreachable = unreachable || lo == kInf || up == -kInf ||
                      lo - up > feasibility * std::max(1.0, std::fabs(up));
    }
    for (int i = 0; i < d.nrows; ++i)
        unreachable = unreachable || d.rowLower[i] == kInf || d.rowUpper[i] == -kInf;
    if (unreachable) {
        result_.status = CPXMIP_INFEASIBLE;
        return 0;
    }

    const MergedModel merged = mergeDuplicateColumns(d);
    const ScaledModel scaled = scaleForCbc(splitRangedRows(merged.data));
    ParamValues params = env.params;
    if (scaled.objectiveFactor != 1) {
        // Limits on the objective are in its units; a scaled cutoff past the layer's infinity
        // runs as the table says (CBC aborts on cutoffs below -1e30).
        for (int number : {CPX_PARAM_CUTUP, CPX_PARAM_CUTLO, CPX_PARAM_EPAGAP}) {
            const ParamInfo* info = findParam(number);
            const double v = params.get(info);
            if (std::fabs(v) < 1e75)
                params.set(info, valueInForce(info, v * scaled.objectiveFactor));
        }
    }
    const double relativeGap = params.get(CPX_PARAM_EPGAP);
    const double absoluteGap = params.get(CPX_PARAM_EPAGAP) / scaled.objectiveFactor;
    const bool stepObjective = integralObjective(d);
    const double timeLimit = params.get(CPX_PARAM_TILIM);
    const auto started = std::chrono::steady_clock::now();
    auto elapsed = [&started] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };

    auto logLine = [&env](const std::string& line) { say(env, line); };
    IsolatedWatch watch;
    watch.gentleStop = env.stopKeepsIncumbent;
    if (env.progressFunction) {
        // CBC minimises the scaled model; the caller hears of the model as given.
        const double toModel = d.objsense / scaled.objectiveFactor;
        watch.progress = [&env, toModel](double nodes, double incumbent, double bound,
                                         double seconds) {
            env.progressFunction(env.progressHandle, nodes, incumbent * toModel,
                                 bound * toModel, seconds);
        };
    }
    const bool watched = watch.gentleStop || watch.progress;
    auto run = [&](const CbcSettings& settings) {
        Attempt a;
        a.outcome = watched ? runCbcIsolated(scaled.data, params, settings, logLine,
                                             env.terminate, watch)
                            : runCbcIsolated(scaled.data, params, settings, logLine,
                                             env.terminate);
        if (a.outcome.kind != IsolatedOutcome::Finished) return a;
        const CbcReport& report = a.outcome.report;
        a.result = report.result;
        if (report.boundKnown) {
            a.result.bound = report.result.bound / scaled.objectiveFactor;
            a.result.hasBound = true;
        }
        a.suspect = report.emptiedByPreprocessing ||
                    (report.infeasibleInPreprocessing && !report.result.hasSolution);
        SolveResult& r = a.result;
        if (!r.hasSolution) return a;
        r.x = splitMergedPoint(d, merged, r.x);
        r.activity = rowActivities(d, r.x);
        r.objective = objectiveValue(d, r.x);
        r.bound = report.boundKnown ? report.result.bound / scaled.objectiveFactor
                                    : r.objective;
        a.fault = pointFault(d, r.x, r.activity, feasibility, integrality);
        if (!a.fault.empty() || r.status != CPXMIP_OPTIMAL) return a;
        // CBC's "optimal" is weighed here: 101 when its bound meets the incumbent, 102 when
        // a gap within the tolerances is left.
        const OptimumWeight w = weighOptimum({r.objective, r.bound, d.objsense,
                                              report.gapAtExit / scaled.objectiveFactor,
                                              stepObjective, absoluteGap, relativeGap});
        r.status = w.status;
        a.unproven = w.unproven;
        return a;
    };

    CbcSettings first;
    first.preprocess = first.presolve = params.get(CPX_PARAM_PREIND) != 0;
    // Under a loosened tolerance CBC can drop every point it finds and call a feasible model
    // infeasible; that verdict stands only when a run at the default tolerances agrees.
    auto settleInfeasible = [&]() -> int {
        if (result_.status != CPXMIP_INFEASIBLE || result_.hasSolution) return 0;
        const int tolerances[] = {CPX_PARAM_EPRHS, CPX_PARAM_EPOPT, CPX_PARAM_EPINT};
        bool loosened = false;
        for (int number : tolerances)
            loosened = loosened || params.get(number) > findParam(number)->defaultValue;
        if (!loosened) return 0;
        for (int number : tolerances) params.reset(number);
        if (screenOn(env))
            say(env, "The solver called the model infeasible at loosened tolerances; "
                     "solving again at the default ones to confirm.\n");
        params.set(findParam(CPX_PARAM_TILIM),
                   timeLimit < 1e75 ? std::max(0.0, timeLimit - elapsed()) : timeLimit);
        const Attempt c = run(first);
        if (c.outcome.kind == IsolatedOutcome::Stopped) {
            result_ = SolveResult();
            result_.status = stoppedStatus(c.outcome.solutionSeen);
        } else if (c.checkedPoint()) {
            result_ = c.result;
            if (c.unproven) result_.status = CPXMIP_FAIL_FEAS;
        } else if (c.verdictWeight() == 0 || c.result.status != CPXMIP_INFEASIBLE) {
            // No proof either way: a limit's status when the run stopped at one.
            const SolveResult limit = c.result;
            result_ = SolveResult();
            result_.status = c.verdictWeight() > 0 ? limit.status : CPXMIP_FAIL_INFEAS;
        }
        return 0;
    };
    Attempt a = run(first);
    const double firstSeconds = elapsed();
    if (a.outcome.kind == IsolatedOutcome::Stopped) {
        result_.status = stoppedStatus(a.outcome.solutionSeen);
        return 0;
    }
    if (a.outcome.stoppedGently) {
        // Stopped on request with what the search had: its point, when the point passes the
        // check, and no second run.
        result_ = a.result;
        result_.hasSolution = a.checkedPoint();
        result_.status = gentlyStoppedStatus(a.result.status, a.checkedPoint(), a.unproven);
        return 0;
    }
    const bool pointFailed = a.result.hasSolution && !a.fault.empty();
    const bool doubt =
        a.outcome.kind == IsolatedOutcome::Failed || pointFailed || a.unproven || a.suspect;
    const bool quick = firstSeconds < kSecondOpinionSeconds;
    if (!doubt && !quick) {
        result_ = a.result;
        return settleInfeasible();
    }

    // A second run with CBC's preprocessing switched the other way: the faults it is known
    // for (a wrong fix of a column, a point that breaks a row, an abort without it) are not
    // shared by the two ways. Probing's cuts are off in it too: they cut off the optimum of
    // some small models with either preprocessing.
    const bool screen = screenOn(env);
    if (a.outcome.kind == IsolatedOutcome::Failed) {
        say(env, "CBC failed: " + a.outcome.failure + "\n");
    } else if (screen && !doubt) {
        say(env, "A second opinion with CBC's preprocessing switched and probing off:\n");
    } else if (screen) {
        say(env, pointFailed  ? "The solver's point was checked and refused (" + a.fault +
                                    "); solving again.\n"
                 : a.unproven ? "The solver's bound does not prove its optimum; solving again.\n"
                              : "CBC's preprocessing decided the model alone; solving again "
                                "without it to confirm.\n");
    }
    CbcSettings second = first;
    second.preprocess = !first.preprocess;
    second.presolve = true;
    second.probing = false;
    // A second opinion without doubt gets a few times the first run's time, no more.
    double secondLimit = timeLimit < 1e75 ? std::max(0.0, timeLimit - elapsed()) : timeLimit;
    if (!doubt) secondLimit = std::min(secondLimit, std::max(0.05, 3 * firstSeconds));
    params.set(findParam(CPX_PARAM_TILIM), secondLimit);
    Attempt b = run(second);
    // A second opinion cut short by its own limit that beats the first run's answer shows
    // that answer wrong: the second run gets the user's time to finish.
    const bool cutShort =
        b.result.status == CPXMIP_TIME_LIM_FEAS && b.checkedPoint() &&
        (!a.checkedPoint() || d.objsense * (b.result.objective - a.result.objective) <
                                  -1e-9 * std::max(1.0, std::fabs(a.result.objective)));
    if (!doubt && cutShort && secondLimit < timeLimit) {
        params.set(findParam(CPX_PARAM_TILIM),
                   timeLimit < 1e75 ? std::max(0.0, timeLimit - elapsed()) : timeLimit);
        b = run(second);
    }
    if (b.outcome.kind == IsolatedOutcome::Stopped) {
        result_.status = stoppedStatus(b.outcome.solutionSeen || a.outcome.solutionSeen);
        return 0;
    }
    // A second opinion's crash is news only when the first answer was in doubt.
    if (b.outcome.kind == IsolatedOutcome::Failed && (doubt || screen))
        say(env, "CBC failed: " + b.outcome.failure + "\n");

    // The better of the checked points wins: a checked point better than another run's
    // "optimum" shows that optimum wrong. On a tie the proven one does, and then the run with
    // the user's own settings.
    const Attempt* best = nullptr;
    for (const Attempt* x : {&a, &b}) {
        if (!x->checkedPoint()) continue;
        const double margin = 1e-9 * std::max(1.0, std::fabs(x->result.objective));
        const double better = best ? d.objsense * (best->result.objective - x->result.objective)
                                   : 0;
        if (!best || better > margin || (better > -margin && best->unproven && !x->unproven))
            best = x;
    }
    if (best) {
        result_ = best->result;
        // A feasible point without a proof of optimality is not reported as optimal.
        if (best->unproven) result_.status = CPXMIP_FAIL_FEAS;
        return 0;
    }
    // No checked point: the weightier verdict stands, the user's own settings' on a tie.
    if (a.verdictWeight() > 0 || b.verdictWeight() > 0) {
        result_ = b.verdictWeight() > a.verdictWeight() ? b.result : a.result;
        return settleInfeasible();
    }
    if (a.outcome.kind == IsolatedOutcome::Failed && b.outcome.kind == IsolatedOutcome::Failed)
        return CPXERR_SOLVER_FAILED;
    // Every point the runs gave broke the model.
    say(env, "No point the solver gave passed its check (" +
                 (a.fault.empty() ? b.fault : a.fault) + ").\n");
    result_.status = CPXMIP_FAIL_INFEAS;
    return 0;
}

}  // namespace cpx

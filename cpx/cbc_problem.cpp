#include "cpx/cbc_problem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include <CbcModel.hpp>
#include <CbcSolver.hpp>
#include <CoinError.hpp>
#include <CoinPackedMatrix.hpp>
#include <OsiClpSolverInterface.hpp>

#include "cpx/cpx_api.h"
#include "cpx/mps_writer.h"
#include "cpx/solver_log.h"

namespace cpx {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

double bound(double v) {
    if (v >= CPX_INFBOUND) return kInf;
    if (v <= -CPX_INFBOUND) return -kInf;
    return v;
}

double coin(double v) {
    if (v == kInf) return COIN_DBL_MAX;
    if (v == -kInf) return -COIN_DBL_MAX;
    return v;
}

// CbcMain0/CbcMain1 keep parser state in globals: one run at a time in the process.
std::mutex& cbcMutex() {
    static std::mutex m;
    return m;
}

int doNothing(CbcModel*, int) { return 0; }

// The shortest text that reads back as v, so the log's command line stays legible.
std::string number(double v) {
    char buf[64];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

// Integer options go out as plain digits: CBC's parser refuses "2.1e+09" for an integer
// and silently keeps its own value.
std::string integer(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", std::trunc(v));
    return buf;
}

bool isNan(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (std::isnan(v[i])) return true;
    return false;
}

// A cost or coefficient at the library's infinity is no number a model can use, and CLP
// asserts on such costs (ending the whole process).
bool isHuge(double v) { return std::fabs(v) >= CPX_INFBOUND; }

}  // namespace

double ModelData::colLower(int j) const {
    if (!ctype.empty() && ctype[j] == 'B') return std::max(lb[j], 0.0);
    return lb[j];
}

double ModelData::colUpper(int j) const {
    if (!ctype.empty() && ctype[j] == 'B') return std::min(ub[j], 1.0);
    return ub[j];
}

int CbcProblem::copyLp(int numcols, int numrows, int objsense, const double* objective,
                       const double* rhs, const char* sense, const int* matbeg,
                       const int* matcnt, const int* matind, const double* matval,
                       const double* lb, const double* ub, const double* rngval) {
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
    // No finite value lies in [+inf, ...] or [..., -inf]; CLP crashes on such bounds.
    bool unreachable = false;
    for (int j = 0; j < d.ncols; ++j)
        unreachable = unreachable || d.colLower(j) == kInf || d.colUpper(j) == -kInf;
    for (int i = 0; i < d.nrows; ++i)
        unreachable = unreachable || d.rowLower[i] == kInf || d.rowUpper[i] == -kInf;
    if (unreachable) {
        result_.status = CPXMIP_INFEASIBLE;
        return 0;
    }
    try {
        solveWithCbc(env);
    } catch (const std::bad_alloc&) {
        result_ = SolveResult();
        return CPXERR_NO_MEMORY;
    } catch (...) {
        result_ = SolveResult();
        result_.status = CPXMIP_FAIL_INFEAS;
    }
    return 0;
}

void CbcProblem::solveWithCbc(const Environment& env) {
    const ModelData& d = data_;
    const ParamValues& p = env.params;
    const int n = d.ncols;

    // CBC always minimises; a maximisation goes in negated and its results come back.
    std::vector<double> obj(n), colLo(n), colUp(n);
    bool unboundedRay = false;
    bool anyInteger = false;
    for (int j = 0; j < n; ++j) {
        obj[j] = d.objsense * d.cost[j];
        colLo[j] = d.colLower(j);
        colUp[j] = d.colUpper(j);
        anyInteger = anyInteger || d.isInteger(j);
        // CBC calls an empty column with an improving infinite bound infeasible. Such a
        // column makes any feasible rest unbounded: fix it and solve the rest.
        bool empty = d.colStart[j] == d.colStart[j + 1];
        if (empty && ((obj[j] < 0 && colUp[j] == kInf) || (obj[j] > 0 && colLo[j] == -kInf))) {
            unboundedRay = true;
            double v = std::isfinite(colLo[j]) ? colLo[j] : std::isfinite(colUp[j]) ? colUp[j] : 0;
            if (d.isInteger(j)) v = std::isfinite(colLo[j]) ? std::ceil(v) : std::floor(v);
            colLo[j] = colUp[j] = v;
        }
    }

    const int cbcRows = std::max(d.nrows, 1);  // CBC wants a row; a free empty one will do
    std::vector<double> rowLo(cbcRows, -COIN_DBL_MAX), rowUp(cbcRows, COIN_DBL_MAX);
    for (int i = 0; i < d.nrows; ++i) {
        rowLo[i] = coin(d.rowLower[i]);
        rowUp[i] = coin(d.rowUpper[i]);
    }
    for (int j = 0; j < n; ++j) {
        colLo[j] = coin(colLo[j]);
        colUp[j] = coin(colUp[j]);
    }
    std::vector<int> lengths(n);
    for (int j = 0; j < n; ++j) lengths[j] = d.colStart[j + 1] - d.colStart[j];
    CoinPackedMatrix matrix(true, cbcRows, n, static_cast<CoinBigIndex>(d.value.size()),
                            d.value.data(), d.rowIndex.data(), d.colStart.data(),
                            lengths.data());

    const bool screen = p.get(CPX_PARAM_SCRIND) != 0;
    static const int kLogForDisplay[] = {0, 1, 1, 2, 3, 4};
    const int display = static_cast<int>(p.get(CPX_PARAM_MIPDISPLAY));
    const int cbcLog = screen ? kLogForDisplay[display] : 0;
    const int lpLog = screen ? (display >= 5 ? 2 : display >= 1 ? 1 : 0) : 0;

    LogRouter router(env.logFunction, env.logHandle, screen);
    ForwardingHandler modelHandler(&router), lpHandler(&router);
    modelHandler.setLogLevel(cbcLog);
    lpHandler.setLogLevel(lpLog);

    OsiClpSolverInterface lp;
    lp.passInMessageHandler(&lpHandler);
    lp.loadProblem(matrix, colLo.data(), colUp.data(), obj.data(), rowLo.data(), rowUp.data());
    std::vector<std::string> names(n);
    for (int j = 0; j < n; ++j) {
        names[j] = "C" + std::to_string(j + 1);
        lp.setColName(j, names[j]);
        if (d.isInteger(j)) lp.setInteger(j);
    }
    // Column names (the start goes by name) without row names crash CLP's presolve when
    // CBC undoes its preprocessing; the cbc program, reading names of both, never meets it.
    for (int i = 0; i < cbcRows; ++i) lp.setRowName(i, "R" + std::to_string(i + 1));

    CbcModel model(lp);
    model.passInMessageHandler(&modelHandler);
    model.solver()->passInMessageHandler(&lpHandler);
    if (!d.startIndex.empty()) {
        std::vector<std::pair<std::string, double>> start;
        for (size_t i = 0; i < d.startIndex.size(); ++i)
            start.emplace_back(names[d.startIndex[i]], d.startValue[i]);
        model.setMIPStart(start);
    }

    std::vector<std::string> args = {"korvane", "-log", std::to_string(cbcLog), "-slog",
                                     std::to_string(lpLog)};
    auto add = [&args](const char* name, const std::string& value) {
        args.push_back(name);
        args.push_back(value);
    };
    add("-ratioGap", number(p.get(CPX_PARAM_EPGAP)));
    add("-allowableGap", number(p.get(CPX_PARAM_EPAGAP)));
    add("-integerTolerance", number(std::max(p.get(CPX_PARAM_EPINT), 1e-20)));
    add("-primalTolerance", number(p.get(CPX_PARAM_EPRHS)));
    add("-dualTolerance", number(p.get(CPX_PARAM_EPOPT)));
    // A limit goes to CBC only when set: at our default (no limit) CBC's own no-limit means the
    // same, and an explicit solution limit turns CBC 2.10's search astray (bell5: 1.5 s -> hang).
    auto addLimit = [&](const char* name, int number) {
        if (p.get(number) != findParam(number)->defaultValue) add(name, integer(p.get(number)));
    };
    addLimit("-maxNodes", CPX_PARAM_NODELIM);
    addLimit("-maxSolutions", CPX_PARAM_INTSOLLIM);
    addLimit("-maxIterations", CPX_PARAM_ITLIM);
    if (p.get(CPX_PARAM_TILIM) < 1e75) {
        add("-timeMode", "elapsed");
        add("-seconds", number(p.get(CPX_PARAM_TILIM)));
    }
    double cutoff = d.objsense == 1 ? p.get(CPX_PARAM_CUTUP) : -p.get(CPX_PARAM_CUTLO);
    if (cutoff < 1e75) add("-cutoff", number(cutoff));
    if (p.get(CPX_PARAM_RANDOMSEED) > 0) {
        add("-randomCbcSeed", integer(p.get(CPX_PARAM_RANDOMSEED)));
        add("-randomSeed", integer(p.get(CPX_PARAM_RANDOMSEED)));
    }
    if (p.get(CPX_PARAM_THREADS) > 1) add("-threads", integer(p.get(CPX_PARAM_THREADS)));
    if (p.get(CPX_PARAM_PREIND) == 0) {
        add("-presolve", "off");
        add("-preprocess", "off");
    }
    args.push_back("-solve");
    args.push_back("-quit");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());

    {
        std::lock_guard<std::mutex> lock(cbcMutex());
        std::unique_ptr<SilencedStdout> silence;
        if (!screen) silence.reset(new SilencedStdout);
        CbcSolverUsefulData solverData;
        solverData.noPrinting_ = !screen;
        CbcMain0(model, solverData);
        CbcMain1(static_cast<int>(argv.size()), argv.data(), model, doNothing, solverData);
    }
    router.flush();

    SolveResult& r = result_;
    const OsiSolverInterface* solver = model.solver();
    const double* best = model.bestSolution();
    if (!anyInteger && !solver->isProvenOptimal()) best = nullptr;
    const bool found = best != nullptr;
    const int secondary = model.secondaryStatus();
    // A solution in hand decides first: after a start that is already optimal, CBC can call
    // the cut-off relaxation infeasible while it reports the start as optimal.
    if (model.status() == 2) {
        r.status = found ? CPXMIP_FAIL_FEAS : CPXMIP_FAIL_INFEAS;
    } else if (found) {
        if (secondary == 3) {
            r.status = CPXMIP_NODE_LIM_FEAS;
        } else if (secondary == 4) {
            r.status = CPXMIP_TIME_LIM_FEAS;
        } else if (secondary == 6) {
            r.status = CPXMIP_SOL_LIM;
        } else if (secondary == 7) {
            r.status = CPXMIP_UNBOUNDED;  // an integer point and an unbounded relaxation
        } else if (model.status() == 0) {
            double gap = model.getObjValue() - model.getBestPossibleObjValue();
            bool withinGap =
                secondary == 2 && gap > 1e-9 * std::max(1.0, std::fabs(model.getObjValue()));
            r.status = withinGap ? CPXMIP_OPTIMAL_TOL : CPXMIP_OPTIMAL;
        } else {
            r.status = CPXMIP_ABORT_FEAS;
        }
    } else if (secondary == 1 || model.isProvenInfeasible()) {
        r.status = CPXMIP_INFEASIBLE;
    } else if (secondary == 7 || model.isContinuousUnbounded()) {
        // Without integer columns the unbounded relaxation is the answer.
        r.status = anyInteger ? CPXMIP_INForUNBD : CPXMIP_UNBOUNDED;
    } else if (secondary == 3) {
        r.status = CPXMIP_NODE_LIM_INFEAS;
    } else if (secondary == 4) {
        r.status = CPXMIP_TIME_LIM_INFEAS;
    } else if (model.status() == 0) {
        r.status = CPXMIP_INFEASIBLE;  // the search ended without any solution
    } else {
        r.status = CPXMIP_ABORT_INFEAS;
    }

    if (solver->isProvenOptimal()) r.substatus = CPX_STAT_OPTIMAL;
    else if (solver->isProvenDualInfeasible()) r.substatus = CPX_STAT_UNBOUNDED;
    else if (solver->isProvenPrimalInfeasible()) r.substatus = CPX_STAT_INFEASIBLE;
    else if (solver->isIterationLimitReached()) r.substatus = CPX_STAT_ABORT_IT_LIM;

    r.iterations = anyInteger ? model.getIterationCount() : solver->getIterationCount();

    if (unboundedRay && r.status != CPXMIP_INFEASIBLE) {
        // A feasible rest plus the free improving column: unbounded. Without a feasible
        // point yet, the limit status stands.
        if (found) r.status = CPXMIP_UNBOUNDED;
        return;
    }
    if (!found) return;
    r.hasSolution = true;
    r.x.assign(best, best + n);
    r.objective = 0;
    for (int j = 0; j < n; ++j) r.objective += d.cost[j] * r.x[j];
    r.activity.assign(d.nrows, 0.0);
    for (int j = 0; j < n; ++j)
        for (int k = d.colStart[j]; k < d.colStart[j + 1]; ++k)
            r.activity[d.rowIndex[k]] += d.value[k] * r.x[j];
}

}  // namespace cpx

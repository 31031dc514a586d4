#include "cpx/cbc_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include <CbcEventHandler.hpp>
#include <CbcModel.hpp>
#include <CbcSolver.hpp>
#include <CoinMessageHandler.hpp>
#include <CoinPackedMatrix.hpp>
#include <OsiClpSolverInterface.hpp>

#include "cpx/cpx_api.h"
#include "cpx/ranged_rows.h"

namespace cpx {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

double coin(double v) {
    if (v == kInf) return COIN_DBL_MAX;
    if (v == -kInf) return -COIN_DBL_MAX;
    return v;
}

int doNothing(CbcModel*, int) { return 0; }

// An LP point this far out is checked for an unbounded relaxation before it counts.
constexpr double kFarOut = 1e10;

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

// CBC's worker threads log too; the listener hears one line at a time.
std::mutex& listenerMutex() {
    static std::mutex m;
    return m;
}

// Sees every message CBC, CglPreProcess and CLP issue up to its level: notes what the
// preprocessing did, and passes on to the listener what the user's display level shows.
class ReportingHandler : public CoinMessageHandler {
public:
    ReportingHandler(CbcReport* report, const CbcListener* listener, int shown)
        : report_(report), listener_(listener), shown_(shown) {}
    CoinMessageHandler* clone() const override { return new ReportingHandler(*this); }

    int print() override {
        const std::string source = currentSource();
        const int number = currentMessage().externalNumber();
        // "processed model has 0 rows, 0 columns": preprocessing fixed every column.
        if (source == "Cgl" && number == 4 && intValue(0) == 0 && intValue(1) == 0)
            report_->emptiedByPreprocessing = true;
        const char* text = messageBuffer();
        if (std::strstr(text, "Pre-processing says infeasible"))
            report_->infeasibleInPreprocessing = true;
        if (source == "Cbc" && std::strstr(text, "Exiting as integer gap of"))
            report_->gapAtExit = std::max(report_->gapAtExit, doubleValue(0));
        if (listener_->logLine && currentMessage().detail() <= shown_) emit(text);
        return 0;
    }

private:
    void emit(const char* text) {
        std::lock_guard<std::mutex> lock(listenerMutex());
        std::string line;
        for (const char* p = text; *p; ++p) {
            line += *p;
            if (*p == '\n') {
                listener_->logLine(line);
                line.clear();
            }
        }
        // A message is one line at least, even when CBC leaves off its final break.
        if (!line.empty() || !*text) listener_->logLine(line + "\n");
    }

    CbcReport* report_;
    const CbcListener* listener_;
    int shown_;
};

class SolutionNotifier : public CbcEventHandler {
public:
    explicit SolutionNotifier(const CbcListener* listener) : listener_(listener) {}
    CbcEventHandler* clone() const override { return new SolutionNotifier(*this); }
    CbcAction event(CbcEvent whichEvent) override {
        if ((whichEvent == solution || whichEvent == heuristicSolution) &&
            listener_->solutionFound) {
            std::lock_guard<std::mutex> lock(listenerMutex());
            listener_->solutionFound();
        }
        if (whichEvent == node && listener_->nodeDone && model_) {
            std::lock_guard<std::mutex> lock(listenerMutex());
            const double incumbent = model_->bestSolution() ? model_->getObjValue() : kInf;
            listener_->nodeDone(model_->getNodeCount(), incumbent,
                                model_->getBestPossibleObjValue());
        }
        if (listener_->stopRequested && listener_->stopRequested()) return stop;
        return noAction;
    }

private:
    const CbcListener* listener_;
};

}  // namespace

CbcReport runCbc(const ModelData& d, const ParamValues& p, const CbcSettings& settings,
                 const CbcListener& listener) {
    CbcReport report;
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

    // CBC runs at log level 1 at least, so that its preprocessing's notes reach the handler;
    // the handler shows the user only what the chosen level shows.
    CbcListener shown = listener;
    if (!screen) shown.logLine = nullptr;
    ReportingHandler modelHandler(&report, &shown, cbcLog), lpHandler(&report, &shown, lpLog);
    modelHandler.setLogLevel(std::max(cbcLog, 1));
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
    // CBC's count leaves out its root relaxation; a copy solved after the search supplies it.
    // (Handed a solved relaxation instead, CBC takes other paths: enigma 0.6 s -> 5 s.)
    OsiClpSolverInterface root(lp);

    CbcModel model(lp);
    model.passInMessageHandler(&modelHandler);
    model.solver()->passInMessageHandler(&lpHandler);
    SolutionNotifier notifier(&listener);
    model.passInEventHandler(&notifier);
    if (!d.startIndex.empty()) {
        std::vector<std::pair<std::string, double>> start;
        for (size_t i = 0; i < d.startIndex.size(); ++i)
            start.emplace_back(names[d.startIndex[i]], d.startValue[i]);
        model.setMIPStart(start);
    }

    std::vector<std::string> args = {"korvane", "-log", std::to_string(std::max(cbcLog, 1)),
                                     "-slog", std::to_string(lpLog)};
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
    // 100 + N: N threads in CBC's deterministic mode, so that a run can be repeated.
    const int threads = threadsToRun(p.get(CPX_PARAM_THREADS));
    if (threads > 1) add("-threads", integer(100 + threads));
    if (hasRangedOrParallelRows(d)) {
        add("-twoMirCuts", "off");
        add("-probingCuts", "off");
    } else if (!settings.probing) {
        add("-probingCuts", "off");
    }
    if (!settings.presolve) add("-presolve", "off");
    if (!settings.preprocess) add("-preprocess", "off");
    args.push_back("-solve");
    args.push_back("-quit");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());

    // By the primal simplex and without presolve: CLP's dual simplex and its presolve both
    // call some unbounded relaxations infeasible.
    bool rootSolved = false;
    auto solveRoot = [&] {
        if (rootSolved) return;
        rootSolved = true;
        if (p.get(CPX_PARAM_TILIM) < 1e75)
            root.getModelPtr()->setMaximumSeconds(p.get(CPX_PARAM_TILIM));
        root.setHintParam(OsiDoPresolveInInitial, false, OsiHintDo);
        root.setHintParam(OsiDoDualInInitial, false, OsiHintDo);
        root.initialSolve();
    };
    // With threads to spare the copy is solved beside the search, so that it adds nothing to
    // the call's time; it logs nowhere, as the handler it shares with CBC's solver is not
    // for two threads at once.
    CoinMessageHandler quiet;
    quiet.setLogLevel(0);
    std::thread rootThread;
    if (anyInteger && threads > 1) {
        root.passInMessageHandler(&quiet);
        rootThread = std::thread(solveRoot);
    }

    CbcSolverUsefulData solverData;
    solverData.noPrinting_ = !screen;
    CbcMain0(model, solverData);
    const auto started = std::chrono::steady_clock::now();
    CbcMain1(static_cast<int>(argv.size()), argv.data(), model, doNothing, solverData);
    const bool timeLimitReached =
        p.get(CPX_PARAM_TILIM) < 1e75 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >=
            p.get(CPX_PARAM_TILIM);
    if (rootThread.joinable()) {
        rootThread.join();
        // CLP's limit counts processor time, which CBC's threads spend too: a copy stopped
        // before a proof is solved on after the search, as without threads.
        rootSolved = root.isProvenOptimal() || root.isProvenDualInfeasible() ||
                     root.isProvenPrimalInfeasible();
    }

    SolveResult& r = report.result;
    const OsiSolverInterface* solver = model.solver();
    const double* best = model.bestSolution();
    if (!anyInteger && !solver->isProvenOptimal()) best = nullptr;
    const bool found = best != nullptr;
    int rootIterations = 0;
    bool rootUnbounded = false;
    // CLP calls some unbounded LPs optimal: at a point far out along the ray (|x| near 1e16),
    // and under a loosened optimality tolerance anywhere.
    bool farOut = false;
    if (found && !anyInteger) {
        farOut = std::fabs(solver->getObjValue()) >= kFarOut;
        for (int j = 0; j < n; ++j) farOut = farOut || std::fabs(best[j]) >= kFarOut;
    }
    const bool looseLp = found && !anyInteger &&
                         p.get(CPX_PARAM_EPOPT) > findParam(CPX_PARAM_EPOPT)->defaultValue;
    if (found && (anyInteger || farOut || looseLp)) {
        solveRoot();
        if (anyInteger) rootIterations = root.getIterationCount();
        // A feasible point and an unbounded relaxation make an unbounded model (the data
        // are rational), whatever CBC says of the point.
        rootUnbounded = root.isProvenDualInfeasible();
    }
    // A far-out LP optimum counts only when the relaxation solved again agrees with it.
    bool rootDisagrees = false;
    if (farOut && !rootUnbounded) {
        const double z = solver->getObjValue();
        rootDisagrees = !root.isProvenOptimal() ||
                        std::fabs(root.getObjValue() - z) > 1e-6 * std::max(1.0, std::fabs(z));
    }
    const int secondary = model.secondaryStatus();
    // CBC ends a search cut short by its iteration limit as if finished; without a solution
    // that read as a proof of infeasibility.
    const bool iterationLimitSet =
        p.get(CPX_PARAM_ITLIM) != findParam(CPX_PARAM_ITLIM)->defaultValue;
    const bool iterationLimitHit =
        iterationLimitSet && model.getIterationCount() >= p.get(CPX_PARAM_ITLIM);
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
        } else if (secondary == 7 || rootUnbounded) {
            r.status = CPXMIP_UNBOUNDED;  // an integer point and an unbounded relaxation
        } else if (rootDisagrees) {
            r.status = CPXMIP_FAIL_FEAS;
        } else if (model.status() == 0) {
            r.status = CPXMIP_OPTIMAL;  // the caller weighs the bound against the objective
        } else {
            r.status = CPXMIP_ABORT_FEAS;
        }
    } else if (iterationLimitHit) {
        r.status = CPXMIP_FAIL_INFEAS;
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

    if (r.status == CPXMIP_INFEASIBLE) {
        // CLP calls some unbounded relaxations infeasible, and CBC then the model. An
        // unbounded relaxation leaves open which of the two the model is.
        solveRoot();
        if (root.isProvenDualInfeasible()) r.status = CPXMIP_INForUNBD;
        // CBC's count leaves out iterations its root spends, so a limit it ran into there
        // can go unseen: under a limit only an infeasible relaxation proves infeasibility.
        else if (iterationLimitSet && !root.isProvenPrimalInfeasible())
            r.status = CPXMIP_FAIL_INFEAS;
        // Nor does a search that ran out of time prove it, whatever CBC calls it.
        else if (timeLimitReached && !root.isProvenPrimalInfeasible())
            r.status = CPXMIP_TIME_LIM_INFEAS;
    }

    if (solver->isProvenOptimal()) r.substatus = CPX_STAT_OPTIMAL;
    else if (solver->isProvenDualInfeasible()) r.substatus = CPX_STAT_UNBOUNDED;
    else if (solver->isProvenPrimalInfeasible()) r.substatus = CPX_STAT_INFEASIBLE;
    else if (solver->isIterationLimitReached()) r.substatus = CPX_STAT_ABORT_IT_LIM;

    r.iterations = rootIterations +
                   (anyInteger ? model.getIterationCount() : solver->getIterationCount());
    r.nodes = model.getNodeCount();
    r.solutions = model.getSolutionCount();

    if (unboundedRay && r.status != CPXMIP_INFEASIBLE) {
        // A feasible rest plus the free improving column: unbounded. Without a feasible
        // point yet, the limit status stands.
        if (found) r.status = CPXMIP_UNBOUNDED;
        return report;
    }
    if (anyInteger && !found) {
        const double bound = model.getBestPossibleObjValue();
        if (std::isfinite(bound) && std::fabs(bound) < 1e50) {
            r.bound = d.objsense * bound;
            report.boundKnown = true;
        }
    }
    if (!found) return report;
    r.hasSolution = true;
    r.x.assign(best, best + n);
    if (anyInteger) {
        const double bound = model.getBestPossibleObjValue();
        if (std::isfinite(bound) && std::fabs(bound) < 1e50) {
            r.bound = d.objsense * bound;
            report.boundKnown = true;
        }
    }
    return report;
}

}  // namespace cpx

#include "cpx/cbc_run.h"

#include <CbcEventHandler.hpp>
#include <CbcModel.hpp>
#include <CbcSolver.hpp>
#include <CglPreProcess.hpp>
#include <CoinMessageHandler.hpp>
#include <OsiClpSolverInterface.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "cpx/cpx_api.h"
#include "cpx/number_text.h"
#include "cpx/ranged_rows.h"
#include "cpx/solution_check.h"
#include "cpx/solve_status.h"
#include "process/large_pages.h"

namespace cpx {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
using Clock = std::chrono::steady_clock;

double coin(double v) {
    if (v == kInf) return COIN_DBL_MAX;
    if (v == -kInf) return -COIN_DBL_MAX;
    return v;
}

int doNothing(CbcModel*, int) { return 0; }

// An LP point this far out is checked for an unbounded relaxation before it counts.
constexpr double kFarOut = 1e10;

// The shortest text that reads back as v, so the log's command line stays legible.
std::string number(double v) { return shortestText(v); }

// Integer options go out as plain digits: CBC's parser refuses "2.1e+09" for an integer
// and silently keeps its own value.
std::string integer(double v) { return wholeText(v); }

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

// The best point CBC has found, in the model's columns as far as they are known: a column
// the preprocessing dropped is known when it fixed it. Kept only under a time limit, so that
// a run ended in a long LP still leaves its point.
class IncumbentKeeper {
  public:
    explicit IncumbentKeeper(int ncols) : ncols_(ncols) {}
    // At a solution of the search itself (not of a heuristic's small search), under the
    // listener's lock.
    void note(CbcModel& m) {
        const double* best = m.bestSolution();
        if (m.parentModel() || !best) return;
        std::vector<double> x(ncols_, 0.0);
        std::vector<char> known(ncols_, 0);
        CglPreProcess* pre = m.preProcess();
        const int processed = m.getNumCols();
        if (!pre) {
            if (processed != ncols_) return;
            std::copy(best, best + ncols_, x.begin());
            known.assign(ncols_, 1);
        } else {
            const int* original = pre->originalColumns();
            if (!original) return;
            for (int j = 0; j < processed; ++j) {
                const int k = original[j];
                if (k < 0 || k >= ncols_) continue;  // a slack the preprocessing added
                x[k] = best[j];
                known[k] = 1;
            }
            const OsiSolverInterface* start = pre->startModel();
            if (start && start->getNumCols() == ncols_) {
                for (int k = 0; k < ncols_; ++k) {
                    if (known[k] || start->getColLower()[k] != start->getColUpper()[k]) continue;
                    x[k] = start->getColLower()[k];
                    known[k] = 1;
                }
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        x_.swap(x);
        known_.swap(known);
    }
    // The point and which columns of it are known; false without one.
    bool take(std::vector<double>& x, std::vector<char>& known) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (x_.empty()) return false;
        x = x_;
        known = known_;
        return true;
    }

  private:
    const int ncols_;
    std::mutex mutex_;
    std::vector<double> x_;
    std::vector<char> known_;
};

class SolutionNotifier : public CbcEventHandler {
  public:
    // deadline: when the run's time limit ends (Clock::time_point::max() without one).
    SolutionNotifier(const CbcListener* listener, IncumbentKeeper* keeper,
                     Clock::time_point deadline, std::atomic<bool>* stoppedOnTime)
        : listener_(listener),
          keeper_(keeper),
          deadline_(deadline),
          stoppedOnTime_(stoppedOnTime) {}
    CbcEventHandler* clone() const override { return new SolutionNotifier(*this); }
    CbcAction event(CbcEvent whichEvent) override {
        if ((whichEvent == solution || whichEvent == heuristicSolution) &&
            (listener_->solutionFound || keeper_)) {
            std::lock_guard<std::mutex> lock(listenerMutex());
            if (listener_->solutionFound) listener_->solutionFound();
            if (keeper_ && model_) keeper_->note(*model_);
        }
        if (whichEvent == node && listener_->nodeDone && model_) {
            std::lock_guard<std::mutex> lock(listenerMutex());
            const double incumbent = model_->bestSolution() ? model_->getObjValue() : kInf;
            listener_->nodeDone(model_->getNodeCount(), incumbent,
                                model_->getBestPossibleObjValue());
        }
        // CBC looks at its clock between nodes only; its root (cuts, heuristics, strong
        // branching) passes many events before the first node.
        if (deadline_ != Clock::time_point::max() && Clock::now() >= deadline_) {
            stoppedOnTime_->store(true);
            return stop;
        }
        if (listener_->stopRequested && listener_->stopRequested()) return stop;
        return noAction;
    }

  private:
    const CbcListener* listener_;
    IncumbentKeeper* keeper_;
    Clock::time_point deadline_;
    std::atomic<bool>* stoppedOnTime_;
};

}  // namespace

Clock::time_point deadlineAfter(Clock::time_point start, double seconds) {
    if (!(seconds <= 1e9)) return Clock::time_point::max();
    return start +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::vector<std::string> cbcArguments(const ParamValues& p, int objsense, bool rangedOrParallelRows,
                                      const CbcSettings& settings) {
    // The log's "command line - " line shows the program name: CBC's, whichever client calls.
    std::vector<std::string> args = {"cbc"};
    for (const CbcOption& o : cbcOptions(p, objsense)) {
        args.push_back(o.flag);
        args.push_back(o.kind == CbcOption::Real    ? number(o.value)
                       : o.kind == CbcOption::Whole ? integer(o.value)
                                                    : o.word);
    }
    auto add = [&args](const char* name, const char* value) {
        args.push_back(name);
        args.push_back(value);
    };
    if (rangedOrParallelRows) {
        add("-twoMirCuts", "off");
        add("-probingCuts", "off");
    } else if (!settings.probing) {
        add("-probingCuts", "off");
    }
    if (!settings.presolve) add("-presolve", "off");
    if (!settings.preprocess) add("-preprocess", "off");
    args.push_back("-solve");
    args.push_back("-quit");
    return args;
}

namespace {

std::string columnName(int j) { return "C" + std::to_string(j + 1); }

// The columns as CBC is to see them: CBC always minimises, so a maximisation goes in negated
// (its results come back); bounds at CBC's infinity.
struct CbcColumns {
    std::vector<double> obj, lower, upper;
    bool anyInteger = false;
    bool unboundedRay = false;  // a column was fixed: it improves without bound
};

CbcColumns columnsForCbc(const ModelData& d) {
    const int n = d.ncols;
    CbcColumns c;
    for (auto* v : {&c.obj, &c.lower, &c.upper}) proc::reserveLarge(*v, static_cast<size_t>(n));
    c.obj.resize(n);
    c.lower.resize(n);
    c.upper.resize(n);
    for (int j = 0; j < n; ++j) {
        double& lo = c.lower[j];
        double& up = c.upper[j];
        c.obj[j] = d.objsense * d.cost[j];
        lo = d.colLower(j);
        up = d.colUpper(j);
        c.anyInteger = c.anyInteger || d.isInteger(j);
        // CBC calls an empty column with an improving infinite bound infeasible. Such a
        // column makes any feasible rest unbounded: fix it and solve the rest.
        bool empty = d.colStart[j] == d.colStart[j + 1];
        if (empty && ((c.obj[j] < 0 && up == kInf) || (c.obj[j] > 0 && lo == -kInf))) {
            c.unboundedRay = true;
            double v = std::isfinite(lo) ? lo : std::isfinite(up) ? up : 0;
            if (d.isInteger(j)) v = std::isfinite(lo) ? std::ceil(v) : std::floor(v);
            lo = up = v;
        }
        lo = coin(lo);
        up = coin(up);
    }
    return c;
}

// Loads the model into lp. With names, the columns are C1, C2, ... (the names a start goes
// by); without, CBC's search takes the same path and a large model is spared a string per
// column and row in each of CBC's copies.
void loadForCbc(OsiClpSolverInterface& lp, const ModelData& d, const CbcColumns& c, bool named) {
    const int n = d.ncols;
    const int cbcRows = std::max(d.nrows, 1);  // CBC wants a row; a free empty one will do
    std::vector<double> rowLo(cbcRows, -COIN_DBL_MAX), rowUp(cbcRows, COIN_DBL_MAX);
    for (int i = 0; i < d.nrows; ++i) {
        rowLo[i] = coin(d.rowLower[i]);
        rowUp[i] = coin(d.rowUpper[i]);
    }
    // Straight from the model's arrays: CLP copies them once, into its own matrix.
    lp.loadProblem(n, cbcRows, d.colStart.data(), d.rowIndex.data(), d.value.data(), c.lower.data(),
                   c.upper.data(), c.obj.data(), rowLo.data(), rowUp.data());
    std::vector<int> integers;
    for (int j = 0; j < n; ++j)
        if (d.isInteger(j)) integers.push_back(j);
    lp.setInteger(integers.data(), static_cast<int>(integers.size()));
    if (!named) return;
    for (int j = 0; j < n; ++j) lp.setColName(j, columnName(j));
    // Column names (the start goes by name) without row names crash CLP's presolve when
    // CBC undoes its preprocessing; the cbc program, reading names of both, never meets it.
    for (int i = 0; i < cbcRows; ++i) lp.setRowName(i, "R" + std::to_string(i + 1));
}

// The root relaxation, loaded apart and solved by the primal simplex and without presolve
// (CLP's dual simplex and its presolve both call some unbounded relaxations infeasible): CBC's
// count leaves out its root's iterations, and its verdicts on unboundedness need a second look.
// (Handed a solved relaxation instead, CBC takes other paths: enigma 0.6 s -> 5 s.) It is
// loaded from the model, not copied from CBC's solver, so that nothing of it stands between
// the call and the search; a run that never asks for it never loads it.
class RootRelaxation {
  public:
    // deadline: when the run's time limit ends (Clock::time_point::max() without one); the
    // relaxation stops there in wall-clock time.
    RootRelaxation(const ModelData& d, const CbcColumns& c, CoinMessageHandler* handler,
                   Clock::time_point deadline)
        : d_(d), c_(c), handler_(handler), deadline_(deadline) {
        quiet_.setLogLevel(0);
    }
    ~RootRelaxation() {
        if (thread_.joinable()) thread_.join();
    }

    // With threads to spare the relaxation is loaded and solved beside the search, so that it
    // adds nothing to the call's time; it logs nowhere, as the handler it would share with
    // CBC's solver is not for two threads at once.
    void startBeside() {
        handler_ = &quiet_;
        thread_ = std::thread([this] { solve(); });
    }
    void join() {
        if (!thread_.joinable()) return;
        thread_.join();
        // A relaxation stopped before a proof (the search's threads took the processors) is
        // solved on after the search, in what is left of the time, as without threads.
        solved_ = root_.isProvenOptimal() || root_.isProvenDualInfeasible() ||
                  root_.isProvenPrimalInfeasible();
    }
    // Solved once, when first asked.
    const OsiClpSolverInterface& solved() {
        solve();
        return root_;
    }

  private:
    void solve() {
        if (solved_) return;
        solved_ = true;
        double seconds = -1;
        if (deadline_ != Clock::time_point::max()) {
            seconds = std::chrono::duration<double>(deadline_ - Clock::now()).count();
            if (seconds <= 0) return;  // no time left: unsolved, so it proves nothing
        }
        if (!loaded_) {
            loaded_ = true;
            root_.passInMessageHandler(handler_);
            loadForCbc(root_, d_, c_, false);
        }
        if (seconds >= 0) root_.getModelPtr()->setMaximumWallSeconds(seconds);
        root_.setHintParam(OsiDoPresolveInInitial, false, OsiHintDo);
        root_.setHintParam(OsiDoDualInInitial, false, OsiHintDo);
        root_.initialSolve();
    }

    const ModelData& d_;
    const CbcColumns& c_;
    CoinMessageHandler* handler_;
    OsiClpSolverInterface root_;
    Clock::time_point deadline_;
    bool loaded_ = false, solved_ = false;
    CoinMessageHandler quiet_;
    std::thread thread_;
};

// Under a time limit: once the run is lateSeconds past its limit, hands the listener the best
// point CBC has found, its continuous columns solved for when some are not known, so that the
// caller has it should it end the run.
class LateWatch {
  public:
    LateWatch(const ModelData& d, const CbcColumns& c, const ParamValues& p,
              const CbcListener& listener, IncumbentKeeper& keeper, Clock::time_point deadline)
        : d_(d), c_(c), p_(p), listener_(listener), keeper_(keeper) {
        const auto late = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(listener.lateSeconds));
        try {
            thread_ = std::thread([this, deadline, late] { watch(deadline + late); });
        } catch (const std::system_error&) {
            // Without a thread to spare the run goes on unwatched; the caller still ends it.
        }
    }
    ~LateWatch() { finish(); }
    // The run is over: the watch ends (after the point it is working out, if any).
    void finish() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            over_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

  private:
    void watch(Clock::time_point when) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (wake_.wait_until(lock, when, [this] { return over_; })) return;
        }
        std::vector<double> x;
        std::vector<char> known;
        if (!keeper_.take(x, known) || !complete(x, known)) return;
        std::lock_guard<std::mutex> lock(listenerMutex());
        listener_.lateIncumbent(x);
    }
    // True when x is a point of the model: as it stands, or with its integer columns fixed
    // and the rest solved for.
    bool complete(std::vector<double>& x, const std::vector<char>& known) const {
        const Clock::time_point until =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(2 * listener_.lateSeconds));
        const double feasibility = p_.get(CPX_PARAM_EPRHS);
        const double integrality = std::max(p_.get(CPX_PARAM_EPINT), 1e-9);
        if (std::find(known.begin(), known.end(), 0) == known.end() &&
            pointFault(d_, x, rowActivities(d_, x), feasibility, integrality).empty())
            return true;
        OsiClpSolverInterface lp;
        CoinMessageHandler quiet;
        quiet.setLogLevel(0);
        lp.passInMessageHandler(&quiet);
        loadForCbc(lp, d_, c_, false);
        // The integer columns the preprocessing dropped come from the relaxation with the
        // others fixed, rounded; then the continuous columns from the LP with all fixed.
        bool unknownInteger = false;
        for (int j = 0; j < d_.ncols; ++j) {
            if (!d_.isInteger(j)) continue;
            unknownInteger = unknownInteger || !known[j];
            if (known[j]) lp.setColBounds(j, std::round(x[j]), std::round(x[j]));
        }
        for (int pass = unknownInteger ? 0 : 1; pass < 2; ++pass) {
            const double left = std::chrono::duration<double>(until - Clock::now()).count();
            if (left <= 0) return false;
            lp.getModelPtr()->setMaximumWallSeconds(left);
            if (pass == 1 && unknownInteger)
                lp.resolve();
            else
                lp.initialSolve();
            if (!lp.isProvenOptimal()) return false;
            const double* solved = lp.getColSolution();
            x.assign(solved, solved + d_.ncols);
            for (int j = 0; pass == 0 && j < d_.ncols; ++j)
                if (d_.isInteger(j)) lp.setColBounds(j, std::round(x[j]), std::round(x[j]));
        }
        return true;
    }

    const ModelData& d_;
    const CbcColumns& c_;
    const ParamValues& p_;
    const CbcListener& listener_;
    IncumbentKeeper& keeper_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool over_ = false;
    std::thread thread_;
};

// A model this large is worth a thread for a check beside the loading; a small one loads in
// less time than a thread takes to start.
constexpr size_t kEntriesForAThread = 100000;

// f's value, computed on a thread of its own when asked and one can be started, else when it
// is asked for.
template <class F>
std::future<bool> besideOrHere(bool beside, F f) {
    if (beside) {
        try {
            return std::async(std::launch::async, f);
        } catch (const std::system_error&) {
        }
    }
    return std::async(std::launch::deferred, f);
}

// CBC's main loop on the model, as the cbc program runs it with these arguments.
void runCbcMain(CbcModel& model, const std::vector<std::string>& args, bool screen) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    CbcSolverUsefulData solverData;
    solverData.noPrinting_ = !screen;
    CbcMain0(model, solverData);
    CbcMain1(static_cast<int>(argv.size()), argv.data(), model, doNothing, solverData);
}

// The facts the status rests on; the root relaxation is solved where they need it.
CbcEndState endState(const CbcModel& model, const double* best, const CbcColumns& c,
                     const ParamValues& p, bool timeLimitReached, RootRelaxation& root,
                     int& rootIterations) {
    const OsiSolverInterface* solver = model.solver();
    CbcEndState end;
    end.modelStatus = model.status();
    end.secondaryStatus = model.secondaryStatus();
    end.found = best != nullptr;
    end.anyInteger = c.anyInteger;
    end.provenInfeasible = model.isProvenInfeasible();
    end.continuousUnbounded = model.isContinuousUnbounded();
    end.iterationLimitSet = p.get(CPX_PARAM_ITLIM) != findParam(CPX_PARAM_ITLIM)->defaultValue;
    end.iterationLimitHit =
        end.iterationLimitSet && model.getIterationCount() >= p.get(CPX_PARAM_ITLIM);
    end.timeLimitSet = p.get(CPX_PARAM_TILIM) < 1e75;
    end.timeLimitReached = timeLimitReached;
    end.unboundedRay = c.unboundedRay;
    // CLP calls some unbounded LPs optimal: at a point far out along the ray (|x| near 1e16),
    // and under a loosened optimality tolerance anywhere.
    bool farOut = false;
    if (end.found && !c.anyInteger) {
        farOut = std::fabs(solver->getObjValue()) >= kFarOut;
        for (size_t j = 0; j < c.obj.size(); ++j) farOut = farOut || std::fabs(best[j]) >= kFarOut;
    }
    const bool looseLp = end.found && !c.anyInteger &&
                         p.get(CPX_PARAM_EPOPT) > findParam(CPX_PARAM_EPOPT)->defaultValue;
    if (end.found && (c.anyInteger || farOut || looseLp)) {
        const OsiClpSolverInterface& r = root.solved();
        if (c.anyInteger) rootIterations = r.getIterationCount();
        end.rootUnbounded = r.isProvenDualInfeasible();
    }
    // A far-out LP optimum counts only when the relaxation solved again agrees with it.
    if (farOut && !end.rootUnbounded) {
        const OsiClpSolverInterface& r = root.solved();
        const double z = solver->getObjValue();
        end.rootDisagrees = !r.isProvenOptimal() ||
                            std::fabs(r.getObjValue() - z) > 1e-6 * std::max(1.0, std::fabs(z));
    }
    if (searchStatus(end) == CPXMIP_INFEASIBLE) {
        const OsiClpSolverInterface& r = root.solved();
        end.rootUnbounded = r.isProvenDualInfeasible();
        end.rootInfeasible = r.isProvenPrimalInfeasible();
    }
    return end;
}

// The parameters with the automatic threads default decided for this model, whose shape is
// known only here.
ParamValues withThreadsFor(const ModelData& d, const ParamValues& asked) {
    ModelShape shape;
    shape.columns = d.ncols;
    shape.nonzeros = d.value.size();
    for (int j = 0; j < d.ncols; ++j) shape.integers += d.isInteger(j) ? 1 : 0;
    ParamValues p = asked;
    p.set(findParam(CPX_PARAM_THREADS), threadsForModel(asked.get(CPX_PARAM_THREADS), shape));
    return p;
}

}  // namespace

CbcReport runCbc(const ModelData& d, const ParamValues& asked, const CbcSettings& settings,
                 const CbcListener& listener) {
    const Clock::time_point started = Clock::now();
    const ParamValues p = withThreadsFor(d, asked);
    const Clock::time_point deadline = deadlineAfter(started, p.get(CPX_PARAM_TILIM));
    const bool limited = deadline != Clock::time_point::max();
    CbcReport report;
    // The check for rows equal up to a factor reads the model alone: it runs while the model
    // is loaded.
    std::future<bool> rangedOrParallel = besideOrHere(d.value.size() >= kEntriesForAThread,
                                                      [&d] { return hasRangedOrParallelRows(d); });
    const CbcColumns columns = columnsForCbc(d);
    const bool screen = p.get(CPX_PARAM_SCRIND) != 0;
    const LogLevels levels = logLevels(p);

    // CBC runs at log level 1 at least, so that its preprocessing's notes reach the handler;
    // the handler shows the user only what the chosen level shows.
    CbcListener shown = listener;
    if (!screen) shown.logLine = nullptr;
    ReportingHandler modelHandler(&report, &shown, levels.cbc);
    ReportingHandler lpHandler(&report, &shown, levels.lp);
    modelHandler.setLogLevel(std::max(levels.cbc, 1));
    lpHandler.setLogLevel(levels.lp);

    // CBC keeps the solver it is handed, so it makes no copy of the loaded model; the copy it
    // would keep beside it is one CBC's driver never reads.
    auto lp = std::make_unique<OsiClpSolverInterface>();
    lp->passInMessageHandler(&lpHandler);
    const bool named = !d.startIndex.empty();
    loadForCbc(*lp, d, columns, named);
    RootRelaxation root(d, columns, &lpHandler, deadline);

    CbcModel model;
    OsiSolverInterface* handed = lp.release();
    model.assignSolver(handed);
    model.passInMessageHandler(&modelHandler);
    model.solver()->passInMessageHandler(&lpHandler);
    IncumbentKeeper keeper(d.ncols);
    const bool keep = limited && listener.lateIncumbent;
    std::atomic<bool> stoppedOnTime(false);
    SolutionNotifier notifier(&listener, keep ? &keeper : nullptr, deadline, &stoppedOnTime);
    model.passInEventHandler(&notifier);
    if (named) {
        std::vector<std::pair<std::string, double>> start;
        for (size_t i = 0; i < d.startIndex.size(); ++i)
            start.emplace_back(columnName(d.startIndex[i]), d.startValue[i]);
        model.setMIPStart(start);
    }

    const std::vector<std::string> args =
        cbcArguments(p, d.objsense, rangedOrParallel.get(), settings);
    // A serial search by the automatic choice leaves a processor free for it too; one the
    // user asked to be serial stays on one thread.
    const bool spareProcessor = threadsToRun(p.get(CPX_PARAM_THREADS)) > 1 ||
                                (asked.get(CPX_PARAM_THREADS) == 0 && threadCap() > 1);
    if (columns.anyInteger && spareProcessor) root.startBeside();
    std::unique_ptr<LateWatch> late;
    if (keep) late = std::make_unique<LateWatch>(d, columns, p, listener, keeper, deadline);
    runCbcMain(model, args, screen);
    if (late) late->finish();
    const bool timeLimitReached = limited && Clock::now() >= deadline;
    root.join();

    SolveResult& r = report.result;
    const OsiSolverInterface* solver = model.solver();
    const double* best = model.bestSolution();
    if (!columns.anyInteger && !solver->isProvenOptimal()) best = nullptr;
    int rootIterations = 0;
    CbcEndState end = endState(model, best, columns, p, timeLimitReached, root, rootIterations);
    // Stopped at an event on the time limit: a time limit, as when CBC's own clock stops it.
    if (stoppedOnTime && end.secondaryStatus == 5) end.secondaryStatus = 4;
    const CbcVerdict verdict = cbcVerdict(end);
    r.status = verdict.status;

    if (solver->isProvenOptimal())
        r.substatus = CPX_STAT_OPTIMAL;
    else if (solver->isProvenDualInfeasible())
        r.substatus = CPX_STAT_UNBOUNDED;
    else if (solver->isProvenPrimalInfeasible())
        r.substatus = CPX_STAT_INFEASIBLE;
    else if (solver->isIterationLimitReached())
        r.substatus = CPX_STAT_ABORT_IT_LIM;

    r.iterations = rootIterations +
                   (columns.anyInteger ? model.getIterationCount() : solver->getIterationCount());
    r.nodes = model.getNodeCount();
    r.solutions = model.getSolutionCount();

    if (verdict.reportsBound) {
        const double bound = model.getBestPossibleObjValue();
        if (std::isfinite(bound) && std::fabs(bound) < 1e50) {
            r.bound = d.objsense * bound;
            report.boundKnown = true;
        }
    }
    if (verdict.reportsPoint) {
        r.hasSolution = true;
        r.x.assign(best, best + d.ncols);
    }
    if (listener.reportReady) listener.reportReady(report);
    return report;
}

}  // namespace cpx

// One run of CBC on a model, in the calling process: the model as CBC is to see it, the
// settings that choose CBC's steps, and what the run reports beyond the solution.
#ifndef CPX_CBC_RUN_H
#define CPX_CBC_RUN_H

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cpx/model_data.h"
#include "cpx/solver_params.h"

namespace cpx {

// Which of CBC's steps run. The parameters decide the rest.
struct CbcSettings {
    bool preprocess = true;  // CglPreProcess before the search
    bool presolve = true;    // CLP's presolve of the relaxations
    bool probing = true;     // CglProbing's cuts (off in the second opinion: they cut off optima)
};

struct CbcReport {
    SolveResult result;                   // in the model's own sense and units
    bool boundKnown = false;              // result.bound holds CBC's final bound
    bool emptiedByPreprocessing = false;  // CBC's preprocessing fixed every column
    bool infeasibleInPreprocessing = false;
    // The gap CBC reported when it stopped on its gap tolerances, or -1. Its final bound then
    // need not show that gap.
    double gapAtExit = -1;
};

// Where the run's output goes: every line of the log (when the screen is on), and a note each
// time CBC finds a better solution.
struct CbcListener {
    std::function<void(const std::string& line)> logLine;
    std::function<void()> solutionFound;
    // Called after each node with CBC's own figures (it minimises; the incumbent is +inf
    // while it has none). The callee decides how often to pass them on.
    std::function<void(double nodes, double incumbent, double bound)> nodeDone;
    // Asked at each of CBC's events; true ends the search as a limit would, and the run
    // reports what it has.
    std::function<bool()> stopRequested;
    // Called with the run's report while CBC's objects still stand, so that the report can be
    // passed on before the time it takes to free them.
    std::function<void(const CbcReport& report)> reportReady;
    // With a time limit in force, called once (on a thread of its own, under the lock the
    // other calls take) when the run is still going lateSeconds after its time ran out, with
    // the best point CBC had found by then in the model's columns, so that the caller still
    // has it should it have to end the run. Completing the point's continuous columns may take
    // up to twice lateSeconds more.
    std::function<void(const std::vector<double>& x)> lateIncumbent;
    double lateSeconds = 0.2;
};

// When a time limit of seconds from start ends: the clock's end for none, and for one so long
// (beyond 1e9 s) that the clock's arithmetic would overflow.
std::chrono::steady_clock::time_point deadlineAfter(std::chrono::steady_clock::time_point start,
                                                    double seconds);

// CBC's command line for the parameters in force, the model's sense, whether the model has
// ranged rows or rows equal up to a factor (some cuts are off then) and the steps to run.
std::vector<std::string> cbcArguments(const ParamValues& params, int objsense,
                                      bool rangedOrParallelRows, const CbcSettings& settings);

// Runs CBC once; with a time limit in force it ends at the limit in wall-clock time, counted
// from this call, at CBC's next event (where CBC's own clock is not looked at) and the root
// relaxation solved after the search gets only what is left. Throws what CBC throws (CoinError,
// std::bad_alloc).
CbcReport runCbc(const ModelData& model, const ParamValues& params, const CbcSettings& settings,
                 const CbcListener& listener);

}  // namespace cpx

#endif

// A CBC run in a child process: a crash, an abort or an assertion inside CBC or CLP ends the
// child, never the caller; the log streams back line by line while the run goes on, and the
// caller's stop flag ends the run within a poll interval.
#ifndef CPX_ISOLATED_RUN_H
#define CPX_ISOLATED_RUN_H

#include <chrono>
#include <string>

#include "cpx/cbc_run.h"

namespace cpx {

struct IsolatedOutcome {
    enum Kind { Finished, Stopped, Failed } kind = Failed;
    CbcReport report;            // when Finished
    bool solutionSeen = false;   // CBC had found a solution by the time it ended
    std::string failure;         // when Failed: what became of the child
    bool stoppedGently = false;  // Finished after a gentle stop was asked for
    // Finished by the caller at its deadline: the report holds the time limit's status and
    // the best point CBC had passed on, when it had one.
    bool endedAtDeadline = false;
};

// How long past its time limit a run may go before it is ended: CBC's own clock and the stop
// at its events end a run well within this; only a run held in one long LP reaches it.
double overrunSeconds(double timeLimit);

// A run of a model of about modelBytes is coming: the worker makes its memory ready meanwhile.
void prepareCbcRun(size_t modelBytes);

// logLine receives the log on the caller's thread. stop may be null; a nonzero value ends the
// run.
IsolatedOutcome runCbcIsolated(const ModelData& model, const ParamValues& params,
                               const CbcSettings& settings,
                               const std::function<void(const std::string&)>& logLine,
                               const volatile int* stop);

// What a caller that watches the search asks beyond that.
struct IsolatedWatch {
    // About twice a second while the search runs, on the caller's thread, with CBC's own
    // figures (it minimises; incumbent +inf while it has none).
    std::function<void(double nodes, double incumbent, double bound, double seconds)> progress;
    // A stop asks CBC to end its search and report what it has (Finished, stoppedGently);
    // only a child that does not answer within the grace is ended (Stopped).
    bool gentleStop = false;
    // When the user's time runs out: a run still going overrunSeconds() after it is ended.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    double timeLimit = 1e75;  // the user's, in seconds, which the overrun allowed is of
};

IsolatedOutcome runCbcIsolated(const ModelData& model, const ParamValues& params,
                               const CbcSettings& settings,
                               const std::function<void(const std::string&)>& logLine,
                               const volatile int* stop, const IsolatedWatch& watch);

}  // namespace cpx

#endif

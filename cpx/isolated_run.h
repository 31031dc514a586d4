// A CBC run in a child process: a crash, an abort or an assertion inside CBC or CLP ends the
// child, never the caller; the log streams back line by line while the run goes on, and the
// caller's stop flag ends the run within a poll interval.
#ifndef CPX_ISOLATED_RUN_H
#define CPX_ISOLATED_RUN_H

#include <string>

#include "cpx/cbc_run.h"

namespace cpx {

struct IsolatedOutcome {
    enum Kind { Finished, Stopped, Failed } kind = Failed;
    CbcReport report;          // when Finished
    bool solutionSeen = false;  // CBC had found a solution by the time it ended
    std::string failure;       // when Failed: what became of the child
};

// logLine receives the log on the caller's thread. stop may be null; a nonzero value ends the
// run.
IsolatedOutcome runCbcIsolated(const ModelData& model, const ParamValues& params,
                               const CbcSettings& settings,
                               const std::function<void(const std::string&)>& logLine,
                               const volatile int* stop);

}  // namespace cpx

#endif

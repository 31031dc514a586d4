// Runs a piece of work in a child process and hands its result back through a pipe, so that a
// crash inside a peer library ends the child and not the host process that called us.
#ifndef MPS_CHILD_PROCESS_H
#define MPS_CHILD_PROCESS_H

#include <functional>
#include <string>

namespace mps {

struct ChildOutcome {
    bool finished = false;  // the child delivered its whole result
    std::string result;     // what the child wrote, when finished
    std::string failure;    // otherwise: how the child ended (or why none could be started)
};

// Calls work in a child process whose standard output goes nowhere; the bytes it returns
// become outcome.result in the caller.
ChildOutcome runInChild(const std::function<std::string()>& work);

}  // namespace mps

#endif

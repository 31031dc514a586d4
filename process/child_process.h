// Runs a piece of work in a child process and hands its result back through a pipe, so that a
// crash inside a peer library ends the child and not the host process that called us.
#ifndef PROCESS_CHILD_PROCESS_H
#define PROCESS_CHILD_PROCESS_H

#include <functional>
#include <string>

namespace proc {

struct ChildOutcome {
    bool finished = false;  // the child delivered its whole result
    bool stopped = false;   // the caller asked to stop and the child was ended
    std::string result;     // what the child returned, when finished
    std::string failure;    // otherwise: how the child ended (or why none could be started)
};

// The child's way to speak before it returns: each message reaches the caller's onMessage as
// it is sent, in order.
class ChildChannel {
public:
    explicit ChildChannel(int fd) : fd_(fd) {}
    bool send(const std::string& message);

private:
    int fd_;
};

struct ChildWatch {
    std::function<void(const std::string& message)> onMessage;
    // Asked every pollMilliseconds while the child runs; true ends the child at once.
    std::function<bool()> stopRequested;
    int pollMilliseconds = 20;
};

// Calls work in a child process whose standard output goes nowhere and which ignores the
// terminal's interrupt (the caller decides when to stop it); the bytes it returns become
// outcome.result in the caller.
ChildOutcome runInChild(const std::function<std::string(ChildChannel&)>& work,
                        const ChildWatch& watch = ChildWatch());
ChildOutcome runInChild(const std::function<std::string()>& work);

}  // namespace proc

#endif

// Work run in a child process that hands its result back through a pipe, so that a crash
// inside a peer library ends the child and not the host process that called us.
#ifndef PROCESS_CHILD_PROCESS_H
#define PROCESS_CHILD_PROCESS_H

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

namespace proc {

struct ChildOutcome {
    bool finished = false;       // the child delivered its whole result
    bool stopped = false;        // the caller asked to stop and the child was ended
    std::string result;          // what the child returned, when finished
    std::string failure;         // otherwise: how the child ended (or why none could be started)
    bool stopSignalled = false;  // the child was sent watch.stopSignal before it finished
};

// The child's way to speak before it returns: each message reaches the caller's onMessage as
// it is sent, in order.
class ChildChannel {
  public:
    explicit ChildChannel(int fd) : fd_(fd) {}
    // A message; nothing once the result is sent, which ends the request for the caller.
    bool send(const std::string& message);
    // Sends the result before the handler returns, so that the caller need not wait for what
    // the handler still has to do (freeing a large solver's objects, say); what the handler
    // then returns is dropped.
    bool reply(const std::string& result);
    bool replied() const { return replied_; }
    // The result reached the pipe (false also before any reply).
    bool delivered() const { return delivered_; }

  private:
    int fd_;
    bool replied_ = false;
    bool delivered_ = false;
};

// The request as the child receives it, read from the channel piece by piece: a large one goes
// straight to where the handler keeps it, never into a buffer of its own first.
class RequestStream {
  public:
    RequestStream(int fd, uint64_t size) : fd_(fd), left_(size) {}
    // The next size bytes; false when the request holds fewer or the channel fails.
    bool read(void* data, size_t size);
    uint64_t left() const { return left_; }

  private:
    int fd_;
    uint64_t left_;
};

// A request handed over piece by piece, so that a large one is never copied whole: write
// calls put with each piece in order, and the pieces add up to size bytes.
struct RequestSource {
    using Put = std::function<bool(const void* data, size_t size)>;
    uint64_t size = 0;
    std::function<bool(const Put& put)> write;
};

struct ChildWatch {
    std::function<void(const std::string& message)> onMessage;
    // Asked every pollMilliseconds while the child works; true ends the child at once.
    std::function<bool()> stopRequested;
    int pollMilliseconds = 20;
    // When nonzero, a stop request first sends the child this signal and waits up to
    // stopGraceMilliseconds for its result (so it can hand back what it has); only then is
    // the child ended.
    int stopSignal = 0;
    int stopGraceMilliseconds = 0;
};

// A child process that serves requests one after another, so that a request costs no fork of
// the (possibly large) host process. It starts at the first call, and again at the next call
// after it has died or been stopped. Its standard output goes nowhere, it ignores the
// terminal's interrupt (the caller decides when to stop it), and it holds none of the host's
// other files open.
class Worker {
  public:
    using Handler = std::function<std::string(const std::string& request, ChildChannel&)>;
    // A handler that reads the request itself; what it leaves unread ends the child.
    using StreamHandler = std::function<std::string(RequestStream& request, ChildChannel&)>;
    explicit Worker(Handler handler);
    explicit Worker(StreamHandler handler) : handler_(std::move(handler)) {}
    ~Worker() { end(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Hands request to the child's handler and returns what it returned (or replied). A
    // handler that throws ends the child. A child that died after its last answer is replaced
    // before the request goes out, so its end is not taken for this request's.
    ChildOutcome call(const std::string& request, const ChildWatch& watch = ChildWatch());
    // The same with the request written straight into the channel; one whose pieces do not
    // add up to its size ends the child and fails.
    ChildOutcome call(const RequestSource& request, const ChildWatch& watch = ChildWatch());
    bool running() const { return ownWorker(); }
    // Tells the child, started now when none runs, that a request needing about `bytes` of
    // memory follows: it makes that memory ready while the caller prepares the request, so
    // that a large request does not wait for the system to hand out fresh pages one by one.
    // False when the child could not be told; the next call deals with that.
    bool prepare(uint64_t bytes);

  private:
    bool start(std::string& failure);
    void end();
    // Reaps the child after it was killed or found dead; returns how it ended.
    std::string reap();
    // False once the child has ended (it is then reaped).
    bool alive();

    // A process forked from the owner (by a test harness, say) inherits this object; the
    // worker it names belongs to the owner, which alone may use or end it.
    bool ownWorker() const { return pid_ > 0 && owner_ == getpid(); }

    StreamHandler handler_;
    pid_t pid_ = -1;
    pid_t owner_ = -1;
    int requests_ = -1, replies_ = -1, errors_ = -1;
    bool reaped_ = false;  // alive() found the child ended
};

// One piece of work in a child of its own.
ChildOutcome runInChild(const std::function<std::string(ChildChannel&)>& work,
                        const ChildWatch& watch = ChildWatch());
ChildOutcome runInChild(const std::function<std::string()>& work);

}  // namespace proc

#endif

#include "process/child_process.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <vector>

#include "process/large_pages.h"

namespace proc {

namespace {

// Every frame is a kind byte and a length, so a child that dies half-way is told from one that
// finished, and messages are told from the result.
constexpr char kMessage = 'M';
constexpr char kResult = 'R';
constexpr char kRequest = 'Q';
constexpr char kPrepare = 'P';
constexpr size_t kHeader = 1 + sizeof(uint64_t);
// Enough for an assertion's text; a child that floods its stderr is not ours to store.
constexpr size_t kErrorTextLimit = 2048;
// Where the child keeps its three pipes, so that it can close everything else.
constexpr int kRequestFd = 3, kReplyFd = 4, kErrorFd = 5;
constexpr int kPipeBytes = 1 << 20;
constexpr size_t kKeptRequestBytes = size_t{64} << 20;
// The child's allocator: blocks up to kHeapBlock come from its heap, and a free top of the heap
// above kKeptHeapBytes goes back to the system, as glibc settles on after its first large
// frees. Set from the start, a first large request reuses the memory its own steps free.
constexpr size_t kHeapBlock = size_t{32} << 20;
constexpr size_t kKeptHeapBytes = size_t{64} << 20;
// A preparation asked for more than this is held to it: the memory stays with the child until
// the next request, which may never come.
constexpr uint64_t kMostPrepared = uint64_t{256} << 20;

// Touches `bytes` of the heap and frees them again, kept there (the trim threshold is raised
// until the request has been served): the request's steps then find pages at hand. The
// blocks stay below kHeapBlock, so none comes from a mapping of its own. A heap that holds as
// much free already (after a request of that size) is left as it is.
void warmHeap(uint64_t bytes) {
    bytes = std::min(bytes, kMostPrepared);
    mallopt(M_TRIM_THRESHOLD,
            static_cast<int>(std::min<uint64_t>(bytes + kKeptHeapBytes, INT32_MAX)));
    if (mallinfo2().fordblks >= bytes) return;
    constexpr size_t kBlock = kHeapBlock / 2;
    std::vector<void*> blocks;
    for (uint64_t done = 0; done < bytes; done += kBlock) {
        void* block = std::malloc(kBlock);
        if (!block) break;
        blocks.push_back(block);
        touchPages(block, kBlock);
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
}

// Back to the usual threshold once the request is served; freeing a block next to the top
// applies it at once.
void coolHeap() {
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptHeapBytes));
    std::free(std::malloc(size_t{1} << 20));
}

// Sockets take MSG_NOSIGNAL, so that a request to a child that has died fails instead of
// ending the host with SIGPIPE; pipes take plain writes.
bool writeAll(int fd, const char* data, size_t size, bool socket = false) {
    while (size > 0) {
        ssize_t n = socket ? send(fd, data, size, MSG_NOSIGNAL) : write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, char* data, size_t size) {
    while (size > 0) {
        ssize_t n = read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeFrame(int fd, char kind, const std::string& bytes, bool socket = false) {
    char header[kHeader];
    header[0] = kind;
    const uint64_t size = bytes.size();
    std::memcpy(header + 1, &size, sizeof size);
    return writeAll(fd, header, sizeof header, socket) &&
           writeAll(fd, bytes.data(), bytes.size(), socket);
}

// Moves fd to target (which must be free or fd itself), without close-on-exec.
void placeAt(int fd, int target) {
    if (fd == target) {
        fcntl(fd, F_SETFD, 0);
        return;
    }
    dup2(fd, target);
    close(fd);
}

[[noreturn]] void serve(int requests, int replies, int errors,
                        const Worker::StreamHandler& handler) {
    // The host's own handlers would report the child's crash as the host's, and would have a
    // terminating signal save the host's session instead of ending the child.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE, SIGTERM, SIGHUP, SIGQUIT})
        signal(sig, SIG_DFL);
    // Ctrl-C reaches the whole process group; the caller ends the child when it sees it.
    signal(SIGINT, SIG_IGN);
    // A library that aborts here would leave a core file the size of the host behind.
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // A child whose caller is gone has no one to work for.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) _exit(5);

    // The pipes go to fixed places above the standard streams (through spare copies, so none
    // is overwritten on the way), and every other file of the host is closed: a pipe the host
    // opened must see its end when the host closes it, not when this child does.
    const int spare[3] = {fcntl(requests, F_DUPFD_CLOEXEC, 10), fcntl(replies, F_DUPFD_CLOEXEC, 10),
                          fcntl(errors, F_DUPFD_CLOEXEC, 10)};
    placeAt(spare[0], kRequestFd);
    placeAt(spare[1], kReplyFd);
    placeAt(spare[2], kErrorFd);
    closefrom(kErrorFd + 1);
    // The child speaks only through its pipes: what the work prints goes nowhere, and what a
    // failing library says on its way out (an assertion's text) belongs in the caller's
    // account of the failure.
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDOUT_FILENO);
        if (devnull > kErrorFd) close(devnull);
    }
    dup2(kErrorFd, STDERR_FILENO);

    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapBlock));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptHeapBytes));
    bool warmed = false;
    for (;;) {
        ChildChannel channel(kReplyFd);
        char header[kHeader];
        if (!readAll(kRequestFd, header, sizeof header)) _exit(0);
        uint64_t size = 0;
        std::memcpy(&size, header + 1, sizeof size);
        if (header[0] == kPrepare) {
            warmHeap(size);
            warmed = true;
            continue;
        }
        if (header[0] != kRequest) _exit(0);
        RequestStream request(kRequestFd, size);
        std::string result;
        try {
            result = handler(request, channel);
        } catch (...) {
            _exit(3);
        }
        // A request read in part would have its rest taken for the next one.
        if (request.left() != 0) _exit(6);
        if (channel.replied() ? !channel.delivered() : !writeFrame(kReplyFd, kResult, result))
            _exit(4);
        if (warmed) coolHeap();
        warmed = false;
    }
}

std::string describeEnd(int status) {
    if (WIFSIGNALED(status)) {
        const char* name = strsignal(WTERMSIG(status));
        return std::string("it stopped on signal ") + std::to_string(WTERMSIG(status)) + " (" +
               (name ? name : "unknown") + ")";
    }
    if (WIFEXITED(status)) return "it ended with status " + std::to_string(WEXITSTATUS(status));
    return "it ended abnormally";
}

// Takes the complete frames off the front of the received bytes.
class FrameReader {
  public:
    void append(const char* data, size_t size) {
        buffer_.append(data, size);
        // Room for the whole of a frame begun, so that a large result is not regrown.
        if (buffer_.size() - start_ >= kHeader) {
            uint64_t frame = 0;
            std::memcpy(&frame, buffer_.data() + start_ + 1, sizeof frame);
            try {
                buffer_.reserve(start_ + kHeader + frame);
            } catch (const std::exception&) {
                // No room at once: the buffer grows as the bytes come, as it would anyway.
            }
        }
    }
    // False when no complete frame is buffered.
    bool next(char& kind, std::string& bytes) {
        if (buffer_.size() - start_ < kHeader) return false;
        uint64_t size = 0;
        std::memcpy(&size, buffer_.data() + start_ + 1, sizeof size);
        if (buffer_.size() - start_ - kHeader < size) return false;
        kind = buffer_[start_];
        if (start_ == 0 && buffer_.size() == kHeader + size) {
            // The frame is all there is (a large result, say): its bytes move over, shifted in
            // place, instead of being copied into fresh memory.
            buffer_.erase(0, kHeader);
            bytes.swap(buffer_);
            buffer_.clear();
            return true;
        }
        bytes.assign(buffer_, start_ + kHeader, size);
        start_ += kHeader + size;
        if (start_ == buffer_.size()) {
            buffer_.clear();
            start_ = 0;
        }
        return true;
    }

  private:
    std::string buffer_;
    size_t start_ = 0;
};

void appendLimited(std::string& text, const char* data, size_t size) {
    if (text.size() < kErrorTextLimit)
        text.append(data, std::min(size, kErrorTextLimit - text.size()));
}

// The request's frame, its pieces sent as they come; false when the socket fails or the pieces
// do not add up to the size announced.
bool sendRequest(int fd, const RequestSource& request) {
    char header[kHeader];
    header[0] = kRequest;
    std::memcpy(header + 1, &request.size, sizeof request.size);
    if (!writeAll(fd, header, sizeof header, true)) return false;
    uint64_t sent = 0;
    const bool written = request.write([fd, &sent, &request](const void* data, size_t size) {
        if (size > request.size - sent) return false;
        sent += size;
        return writeAll(fd, static_cast<const char*>(data), size, true);
    });
    return written && sent == request.size;
}

}  // namespace

bool RequestStream::read(void* data, size_t size) {
    if (size > left_) return false;
    left_ -= size;
    return readAll(fd_, static_cast<char*>(data), size);
}

// A handler of whole requests reads each into one buffer kept from request to request: a
// request of the last one's size lands in memory already at hand. Above kKeptRequestBytes it
// is let go between requests.
Worker::Worker(Handler handler)
    : handler_([whole = std::move(handler)](RequestStream& in, ChildChannel& channel) {
          static std::string request;
          const uint64_t size = in.left();
          if (size > request.capacity()) {
              std::string().swap(request);
              request.reserve(size);
              adviseLargePages(request.data(), request.capacity());
          }
          request.resize(size);
          if (!in.read(&request[0], size)) _exit(6);
          std::string result = whole(request, channel);
          if (request.capacity() > kKeptRequestBytes) std::string().swap(request);
          return result;
      }) {}

bool ChildChannel::send(const std::string& message) {
    // After the result the caller reads no more of this request; a message would reach the
    // next one.
    return !replied_ && writeFrame(fd_, kMessage, message);
}

bool ChildChannel::reply(const std::string& result) {
    if (replied_) return false;
    replied_ = true;
    delivered_ = writeFrame(fd_, kResult, result);
    return delivered_;
}

bool Worker::start(std::string& failure) {
    int requests[2], replies[2], errors[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, requests) != 0) {
        failure = std::string("no socket: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(replies, O_CLOEXEC) != 0) {
        failure = std::string("no pipe: ") + std::strerror(errno);
        close(requests[0]);
        close(requests[1]);
        return false;
    }
    // A large result passes in fewer turns through a larger pipe (the system's cap may refuse
    // it; the default then serves).
    fcntl(replies[1], F_SETPIPE_SZ, kPipeBytes);
    // And a large request through larger socket buffers.
    const int socketBytes = kPipeBytes;
    setsockopt(requests[1], SOL_SOCKET, SO_SNDBUF, &socketBytes, sizeof socketBytes);
    setsockopt(requests[0], SOL_SOCKET, SO_RCVBUF, &socketBytes, sizeof socketBytes);
    if (pipe2(errors, O_CLOEXEC) != 0) {
        failure = std::string("no pipe: ") + std::strerror(errno);
        for (int fd : {requests[0], requests[1], replies[0], replies[1]}) close(fd);
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        failure = std::string("no child process: ") + std::strerror(errno);
        for (int fd : {requests[0], requests[1], replies[0], replies[1], errors[0], errors[1]})
            close(fd);
        return false;
    }
    if (pid == 0) {
        close(requests[1]);
        serve(requests[0], replies[1], errors[1], handler_);
    }
    close(requests[0]);
    close(replies[1]);
    close(errors[1]);
    pid_ = pid;
    owner_ = getpid();
    requests_ = requests[1];
    replies_ = replies[0];
    errors_ = errors[0];
    return true;
}

bool Worker::prepare(uint64_t bytes) {
    std::string failure;
    if (!ownWorker()) end();
    if (pid_ > 0 && !alive()) reap();
    if (pid_ <= 0 && !start(failure)) return false;
    char header[kHeader];
    header[0] = kPrepare;
    std::memcpy(header + 1, &bytes, sizeof bytes);
    return writeAll(requests_, header, sizeof header, true);
}

bool Worker::alive() {
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid_, &status, WNOHANG);
    } while (waited < 0 && errno == EINTR);
    if (waited == 0) return true;
    // Reaped here, or by the host (no such child then): either way it is gone.
    if (waited == pid_ || errno == ECHILD) reaped_ = true;
    return !reaped_;
}

std::string Worker::reap() {
    for (int* fd : {&requests_, &replies_, &errors_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    int status = 0;
    pid_t waited = -1;
    if (!reaped_) {
        do {
            waited = waitpid(pid_, &status, 0);
        } while (waited < 0 && errno == EINTR);
    }
    reaped_ = false;
    const bool reaped = waited == pid_;
    pid_ = -1;
    // The host may reap children itself; without a status the missing result says enough.
    return reaped ? describeEnd(status) : "it ended without a result";
}

void Worker::end() {
    if (!ownWorker()) {
        // An inherited worker is left to its owner; only the copies of its pipes go.
        for (int* fd : {&requests_, &replies_, &errors_}) {
            if (*fd >= 0 && pid_ > 0) close(*fd);
            *fd = -1;
        }
        pid_ = -1;
        return;
    }
    kill(pid_, SIGKILL);
    reap();
}

ChildOutcome Worker::call(const std::string& request, const ChildWatch& watch) {
    RequestSource source;
    source.size = request.size();
    source.write = [&request](const RequestSource::Put& put) {
        return put(request.data(), request.size());
    };
    return call(source, watch);
}

ChildOutcome Worker::call(const RequestSource& request, const ChildWatch& watch) {
    ChildOutcome outcome;
    if (!ownWorker()) end();
    if (pid_ > 0 && !alive()) reap();
    if (pid_ <= 0 && !start(outcome.failure)) return outcome;

    FrameReader frames;
    std::string errorText;
    bool gotResult = false;
    bool alive = sendRequest(requests_, request);
    if (!alive && ownWorker()) {
        // A request cut short would leave the child waiting for the rest.
        kill(pid_, SIGKILL);
    }
    std::unique_ptr<char[]> space(new char[kPipeBytes]);
    char* const buffer = space.get();
    const size_t bufferSize = kPipeBytes;
    pollfd p[2] = {{replies_, POLLIN, 0}, {errors_, POLLIN, 0}};
    timespec signalledAt = {0, 0};
    auto millisecondsSinceSignal = [&signalledAt] {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return (now.tv_sec - signalledAt.tv_sec) * 1000 +
               (now.tv_nsec - signalledAt.tv_nsec) / 1000000;
    };
    while (alive && !gotResult) {
        if (outcome.stopSignalled) {
            if (millisecondsSinceSignal() > watch.stopGraceMilliseconds) {
                outcome.stopped = true;
                break;
            }
        } else if (watch.stopRequested && watch.stopRequested()) {
            if (watch.stopSignal == 0) {
                outcome.stopped = true;
                break;
            }
            kill(pid_, watch.stopSignal);
            clock_gettime(CLOCK_MONOTONIC, &signalledAt);
            outcome.stopSignalled = true;
        }
        const int ready = poll(p, 2, watch.stopRequested ? watch.pollMilliseconds : -1);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        if (p[1].fd >= 0 && p[1].revents) {
            ssize_t n = read(p[1].fd, buffer, bufferSize);
            if (n > 0) appendLimited(errorText, buffer, static_cast<size_t>(n));
            if (n == 0 || (n < 0 && errno != EINTR)) p[1].fd = -1;
        }
        if (!p[0].revents) continue;
        ssize_t n = read(p[0].fd, buffer, bufferSize);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        frames.append(buffer, static_cast<size_t>(n));
        char kind = 0;
        std::string bytes;
        while (!gotResult && frames.next(kind, bytes)) {
            if (kind == kResult) {
                outcome.result.swap(bytes);
                gotResult = true;
            } else if (watch.onMessage) {
                watch.onMessage(bytes);
            }
        }
    }
    if (gotResult) {
        outcome.finished = true;
        return outcome;
    }
    // A child that died of the stop signal itself (before it could take it gently) was
    // stopped all the same.
    if (outcome.stopped || outcome.stopSignalled) {
        end();
        outcome.stopped = true;
        outcome.failure = "it was stopped on request";
        return outcome;
    }
    // The child is gone or going: what it still had to say on stderr is there to read.
    if (p[1].fd >= 0) {
        pollfd last = {errors_, POLLIN, 0};
        while (errorText.size() < kErrorTextLimit && poll(&last, 1, 100) > 0) {
            ssize_t n = read(errors_, buffer, bufferSize);
            if (n <= 0) break;
            appendLimited(errorText, buffer, static_cast<size_t>(n));
        }
    }
    kill(pid_, SIGKILL);  // in case only its pipe broke
    outcome.failure = reap();
    while (!errorText.empty() && std::isspace(static_cast<unsigned char>(errorText.back())))
        errorText.pop_back();
    if (!errorText.empty()) outcome.failure += ": " + errorText;
    return outcome;
}

ChildOutcome runInChild(const std::function<std::string(ChildChannel&)>& work,
                        const ChildWatch& watch) {
    Worker once([&work](const std::string&, ChildChannel& channel) { return work(channel); });
    return once.call(std::string(), watch);
}

ChildOutcome runInChild(const std::function<std::string()>& work) {
    return runInChild([&work](ChildChannel&) { return work(); });
}

}  // namespace proc

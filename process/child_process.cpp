#include "process/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace proc {

namespace {

// Every frame is a kind byte and a length, so a child that dies half-way is told from one that
// finished, and messages are told from the result.
constexpr char kMessage = 'M';
constexpr char kResult = 'R';
// Enough for an assertion's text; a child that floods its stderr is not ours to store.
constexpr size_t kErrorTextLimit = 2048;

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeFrame(int fd, char kind, const std::string& bytes) {
    char header[1 + sizeof(uint64_t)];
    header[0] = kind;
    const uint64_t size = bytes.size();
    std::memcpy(header + 1, &size, sizeof size);
    return writeAll(fd, header, sizeof header) && writeAll(fd, bytes.data(), bytes.size());
}

[[noreturn]] void childMain(int fd, int errorFd,
                            const std::function<std::string(ChildChannel&)>& work) {
    // The host's own crash handlers would report the child's crash as the host's.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE}) signal(sig, SIG_DFL);
    // Ctrl-C reaches the whole process group; the caller ends the child when it sees it.
    signal(SIGINT, SIG_IGN);
    // A library that aborts here would leave a core file the size of the host behind.
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // A child whose caller is gone has no one to work for.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) _exit(5);
    // The child speaks only through its pipe: what the work prints goes nowhere.
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devnull >= 0) {
        dup2(devnull, STDOUT_FILENO);
        close(devnull);
    }
    // What a failing library says on its way out (an assertion's text) belongs in the
    // caller's account of the failure.
    dup2(errorFd, STDERR_FILENO);
    close(errorFd);
    ChildChannel channel(fd);
    std::string result;
    try {
        result = work(channel);
    } catch (...) {
        _exit(3);
    }
    _exit(writeFrame(fd, kResult, result) ? 0 : 4);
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
    void append(const char* data, size_t size) { buffer_.append(data, size); }
    // False when no complete frame is buffered.
    bool next(char& kind, std::string& bytes) {
        const size_t header = 1 + sizeof(uint64_t);
        if (buffer_.size() - start_ < header) return false;
        uint64_t size = 0;
        std::memcpy(&size, buffer_.data() + start_ + 1, sizeof size);
        if (buffer_.size() - start_ - header < size) return false;
        kind = buffer_[start_];
        bytes.assign(buffer_, start_ + header, size);
        start_ += header + size;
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

}  // namespace

bool ChildChannel::send(const std::string& message) { return writeFrame(fd_, kMessage, message); }

ChildOutcome runInChild(const std::function<std::string(ChildChannel&)>& work,
                        const ChildWatch& watch) {
    ChildOutcome outcome;
    int fds[2], errors[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        outcome.failure = std::string("no pipe: ") + std::strerror(errno);
        return outcome;
    }
    if (pipe2(errors, O_CLOEXEC) != 0) {
        outcome.failure = std::string("no pipe: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return outcome;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        outcome.failure = std::string("no child process: ") + std::strerror(errno);
        for (int fd : {fds[0], fds[1], errors[0], errors[1]}) close(fd);
        return outcome;
    }
    if (pid == 0) {
        close(fds[0]);
        close(errors[0]);
        childMain(fds[1], errors[1], work);
    }
    close(fds[1]);
    close(errors[1]);

    FrameReader frames;
    bool gotResult = false;
    std::string errorText;
    char buffer[1 << 16];
    pollfd p[2] = {{fds[0], POLLIN, 0}, {errors[0], POLLIN, 0}};
    while (p[0].fd >= 0) {
        if (watch.stopRequested && watch.stopRequested()) {
            kill(pid, SIGKILL);
            outcome.stopped = true;
            break;
        }
        const int ready = poll(p, 2, watch.stopRequested ? watch.pollMilliseconds : -1);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        if (p[1].fd >= 0 && p[1].revents) {
            ssize_t n = read(p[1].fd, buffer, sizeof buffer);
            if (n > 0 && errorText.size() < kErrorTextLimit)
                errorText.append(buffer, std::min(static_cast<size_t>(n),
                                                  kErrorTextLimit - errorText.size()));
            if (n == 0 || (n < 0 && errno != EINTR)) p[1].fd = -1;
        }
        if (!p[0].revents) continue;
        ssize_t n = read(p[0].fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        frames.append(buffer, static_cast<size_t>(n));
        char kind = 0;
        std::string bytes;
        while (frames.next(kind, bytes)) {
            if (kind == kResult) {
                outcome.result.swap(bytes);
                gotResult = true;
            } else if (watch.onMessage) {
                watch.onMessage(bytes);
            }
        }
    }
    close(fds[0]);
    // The child is gone or going: what it still had to say on stderr is there to read.
    if (p[1].fd >= 0 && !outcome.stopped) {
        pollfd last = {errors[0], POLLIN, 0};
        while (errorText.size() < kErrorTextLimit && poll(&last, 1, 100) > 0) {
            ssize_t n = read(errors[0], buffer, sizeof buffer);
            if (n <= 0) break;
            errorText.append(buffer, std::min(static_cast<size_t>(n),
                                              kErrorTextLimit - errorText.size()));
        }
    }
    close(errors[0]);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);

    if (outcome.stopped) {
        outcome.result.clear();
        outcome.failure = "it was stopped on request";
        return outcome;
    }
    if (gotResult) {
        outcome.finished = true;
        return outcome;
    }
    // The host may reap children itself; without a status the missing result says enough.
    outcome.failure = waited == pid ? describeEnd(status) : "it ended without a result";
    while (!errorText.empty() && std::isspace(static_cast<unsigned char>(errorText.back())))
        errorText.pop_back();
    if (!errorText.empty()) outcome.failure += ": " + errorText;
    return outcome;
}

ChildOutcome runInChild(const std::function<std::string()>& work) {
    return runInChild([&work](ChildChannel&) { return work(); });
}

}  // namespace proc

#include "mps/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace mps {

namespace {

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

// The result goes out behind its length, so a child that dies half-way is told from one that
// finished.
void childMain(int fd, const std::function<std::string()>& work) {
    // The host's own crash handlers would report the child's crash as the host's.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(sig, SIG_DFL);
    // The child speaks only through its pipe: what the work prints goes nowhere.
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devnull >= 0) {
        dup2(devnull, STDOUT_FILENO);
        close(devnull);
    }
    std::string result;
    try {
        result = work();
    } catch (...) {
        _exit(3);
    }
    const uint64_t size = result.size();
    const bool ok = writeAll(fd, reinterpret_cast<const char*>(&size), sizeof size) &&
                    writeAll(fd, result.data(), result.size());
    _exit(ok ? 0 : 4);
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

}  // namespace

ChildOutcome runInChild(const std::function<std::string()>& work) {
    ChildOutcome outcome;
    int fds[2];
    if (pipe(fds) != 0) {
        outcome.failure = std::string("no pipe: ") + std::strerror(errno);
        return outcome;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        outcome.failure = std::string("no child process: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return outcome;
    }
    if (pid == 0) {
        close(fds[0]);
        childMain(fds[1], work);
    }
    close(fds[1]);
    std::string received;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        received.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);

    uint64_t size = 0;
    if (received.size() >= sizeof size) {
        std::memcpy(&size, received.data(), sizeof size);
        if (received.size() - sizeof size == size) {
            outcome.finished = true;
            outcome.result = received.substr(sizeof size);
            return outcome;
        }
    }
    // The host may reap children itself; without a status the missing result says enough.
    outcome.failure = waited == pid ? describeEnd(status) : "it ended without a result";
    return outcome;
}

}  // namespace mps

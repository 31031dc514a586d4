/*
 * Builds the host arguments for a model, calls the solver's entry point and carries each answer
 * from a forked child to the parent through a pipe. The child goes through the models from a
 * starting position and writes one length-prefixed record per answer. The parent reads them in the
 * same order under a deadline per model. When a record fails to arrive, the parent marks the
 * awaited model and starts another child just after it. Both ends run the same program, so values
 * can cross in their native layout.
 */
#include "tests/differential/korvane_runner.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tests/testhost/test_host.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

namespace differential {
namespace {

using testhost::Array;

// The empty array holds the omitted argument's place, so the later arguments keep their positions.
Array optional(bool omit, Array value) { return omit ? testhost::empty() : std::move(value); }

std::vector<Array> korvaneInputs(const Milp& m, const std::vector<IntParam>& options) {
    const size_t rows = static_cast<size_t>(m.nrows), cols = static_cast<size_t>(m.ncols);
    std::vector<Array> in = testhost::args(
        testhost::scalar(m.sense), testhost::column(m.cost),
        m.sparseA ? testhost::sparseFromDense(rows, cols, m.a) : testhost::matrix(rows, cols, m.a),
        testhost::column(m.rhs), optional(m.omitRowType, testhost::charColumn(m.rowType)),
        optional(m.omitLb, testhost::column(m.lb)), optional(m.omitUb, testhost::column(m.ub)),
        optional(m.omitRange, testhost::column(m.range)), testhost::charColumn(m.colType));
    if (!options.empty()) {
        std::vector<double> table(2 * options.size());
        for (size_t k = 0; k < options.size(); ++k) {
            // The table is stored by columns, numbers first and then values: options (7, 1) and
            // (9, 0) become 7, 9, 1, 0.
            table[k] = options[k].number;
            table[options.size() + k] = options[k].value;
        }
        // Four placeholders follow the nine model arguments, which puts the option structure in
        // fourteenth place. korvaneCall prints the same list and must be kept in step.
        in.push_back(testhost::empty());
        in.push_back(testhost::empty());
        in.push_back(testhost::scalar(0));
        in.push_back(testhost::scalar(0));
        in.push_back(testhost::structure(
            testhost::fields("int", testhost::matrix(options.size(), 2, table))));
    }
    return in;
}

// Answers cross the pipe as length-prefixed records of plain bytes.
class Record {
  public:
    // Copies the object's raw bytes, so it suits plain values only; a string or vector would send
    // its pointers instead of its contents.
    template <class T>
    void put(const T& v) {
        const char* p = reinterpret_cast<const char*>(&v);
        bytes_.append(p, sizeof v);
    }
    void putDoubles(const std::vector<double>& v) {
        put(static_cast<uint32_t>(v.size()));
        for (double d : v) put(d);
    }
    void putText(const std::string& s) {
        put(static_cast<uint32_t>(s.size()));
        bytes_ += s;
    }
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

// Refers to the caller's bytes, which must outlive it. A read past the end yields zero or empty
// text and still moves the position, so a short record never leads to reading outside the buffer.
class Reader {
  public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    template <class T>
    T get() {
        T v{};
        if (at_ + sizeof v <= bytes_.size()) std::memcpy(&v, bytes_.data() + at_, sizeof v);
        at_ += sizeof v;
        return v;
    }
    std::vector<double> getDoubles() {
        // The cap keeps a wrong count from asking for more doubles than the record could hold.
        std::vector<double> v(std::min<size_t>(get<uint32_t>(), bytes_.size() / 8));
        for (double& d : v) d = get<double>();
        return v;
    }
    std::string getText() {
        const size_t n = get<uint32_t>();
        // substr throws for a start beyond the end, hence the test; a start exactly at the end
        // gives empty text.
        std::string s = at_ <= bytes_.size() ? bytes_.substr(at_, n) : std::string();
        at_ += n;
        return s;
    }

  private:
    const std::string& bytes_;
    size_t at_ = 0;
};

// Fields carry no tags, so decode must read them in this order and with these widths. The leading
// size does not count its own four bytes.
std::string encode(const KorvaneAnswer& a) {
    Record r;
    r.put(static_cast<int32_t>(a.end));
    r.put(a.status);
    r.put(a.objval);
    r.put(a.iter);
    r.put(static_cast<uint8_t>(a.clean));
    r.putDoubles(a.x);
    r.putDoubles(a.slack);
    r.putText(a.detail);
    std::string framed;
    const uint32_t size = static_cast<uint32_t>(r.bytes().size());
    framed.append(reinterpret_cast<const char*>(&size), sizeof size);
    return framed + r.bytes();
}

KorvaneAnswer decode(const std::string& bytes) {
    Reader r(bytes);
    KorvaneAnswer a;
    a.end = static_cast<KorvaneAnswer::End>(r.get<int32_t>());
    a.status = r.get<double>();
    a.objval = r.get<double>();
    a.iter = r.get<double>();
    a.clean = r.get<uint8_t>() != 0;
    a.x = r.getDoubles();
    a.slack = r.getDoubles();
    a.detail = r.getText();
    return a;
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A pipe may take only part of the bytes, so writing resumes where the last call stopped.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Closed stands for a read error as well as for the end of the stream.
enum class ReadEnd { Done, Closed, TimedOut };

// Reads exactly `size` bytes before the deadline.
ReadEnd readAll(int fd, char* out, size_t size, std::chrono::steady_clock::time_point deadline) {
    size_t done = 0;
    while (done < size) {
        // Worked out anew on every pass, so partial reads and interrupted calls do not extend the
        // deadline. Less than a whole millisecond counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return ReadEnd::TimedOut;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return ReadEnd::TimedOut;
        // A child that has died also wakes poll; once the bytes already sent are used up, read
        // returns 0 and the result is Closed.
        const ssize_t n = read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return ReadEnd::Closed;
        done += static_cast<size_t>(n);
    }
    return ReadEnd::Done;
}

std::string howItEnded(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) {
        const int sig = WTERMSIG(waitStatus);
        return "the process was ended by signal " + std::to_string(sig) + " (" + strsignal(sig) +
               ")";
    }
    if (WIFEXITED(waitStatus)) {
        return "the process exited with status " + std::to_string(WEXITSTATUS(waitStatus));
    }
    return "the process ended";
}

[[noreturn]] void answerInChild(int fd, const std::vector<Milp>& models, size_t first,
                                const std::vector<IntParam>& options) {
    for (size_t k = first; k < models.size(); ++k) {
        // _exit skips the exit handlers and stdio buffers inherited from the parent. Status 3
        // marks an answer that could not be written.
        if (!writeAll(fd, encode(callKorvane(models[k], options)))) _exit(3);
    }
    _exit(0);
}

}  // namespace

KorvaneAnswer callKorvane(const Milp& model, const std::vector<IntParam>& options) {
    testhost::CallResult r = testhost::call(mexFunction, 5, korvaneInputs(model, options));
    KorvaneAnswer a;
    // Taken before the branch, so an answer ending in a host error reports it too.
    a.clean = r.clean();
    if (r.ended_by_error) {
        a.end = KorvaneAnswer::End::HostError;
        // The console says why; the error itself is one fixed text.
        std::string console = r.console();
        while (!console.empty() && console.back() == '\n') console.pop_back();
        // Inner line breaks become spaces, which keeps the detail on one line.
        for (char& c : console) c = c == '\n' ? ' ' : c;
        a.detail = r.error + (console.empty() ? "" : " (console: " + console + ")");
        return a;
    }
    a.end = KorvaneAnswer::End::Returned;
    a.x = testhost::values(r.outputs[0].get());
    a.objval = testhost::values(r.outputs[1].get())[0];
    a.iter = testhost::values(r.outputs[2].get())[0];
    a.status = testhost::values(r.outputs[3].get())[0];
    a.slack = testhost::values(r.outputs[4].get());
    return a;
}

std::vector<KorvaneAnswer> callKorvaneInChildren(const std::vector<Milp>& models,
                                                 const std::vector<IntParam>& options,
                                                 int secondsPerModel) {
    // Answers start out as Crashed, so the pipe and fork failures below need to set only the
    // detail.
    std::vector<KorvaneAnswer> answers(models.size());
    size_t next = 0;
    while (next < models.size()) {
        int fds[2];
        if (pipe(fds) != 0) {
            answers[next++].detail = std::string("no pipe: ") + std::strerror(errno);
            continue;
        }
        // Text still buffered would be copied by fork and could then be written by both processes.
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child < 0) {
            close(fds[0]);
            close(fds[1]);
            answers[next++].detail = std::string("no child process: ") + std::strerror(errno);
            continue;
        }
        if (child == 0) {
            close(fds[0]);
            answerInChild(fds[1], models, next, options);
        }
        // While the parent held a write end, the child's death would not end the stream, and a
        // crash would show only as a timeout.
        close(fds[1]);
        ReadEnd end = ReadEnd::Done;
        while (next < models.size()) {
            // One deadline covers both the length and the body. It starts once the previous answer
            // is stored; for a child's first model it also covers the child's start.
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::seconds(secondsPerModel);
            uint32_t size = 0;
            end = readAll(fds[0], reinterpret_cast<char*>(&size), sizeof size, deadline);
            std::string bytes(size, '\0');
            if (end == ReadEnd::Done) end = readAll(fds[0], bytes.data(), size, deadline);
            if (end != ReadEnd::Done) break;
            answers[next++] = decode(bytes);
        }
        // Must come before waitpid, which would otherwise wait for a solver that may never return.
        if (end == ReadEnd::TimedOut) kill(child, SIGKILL);
        int waitStatus = 0;
        while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
        }
        close(fds[0]);
        if (end != ReadEnd::Done) {
            // next still names the model whose answer is missing. If a child dies on model 2 of
            // 0..4, answers 0 and 1 are kept, 2 is marked and a new child begins at 3. Stepping
            // past it also guarantees that the outer loop ends.
            KorvaneAnswer& a = answers[next++];
            a.end = end == ReadEnd::TimedOut ? KorvaneAnswer::End::TimedOut
                                             : KorvaneAnswer::End::Crashed;
            a.detail = end == ReadEnd::TimedOut
                           ? "no answer within " + std::to_string(secondsPerModel) + " s"
                           : howItEnded(waitStatus);
        }
    }
    return answers;
}

}  // namespace differential

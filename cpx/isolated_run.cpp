#include "cpx/isolated_run.h"

#include <unistd.h>

#include <CoinError.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "cpx/cpx_api.h"
#include "cpx/fault_injection.h"
#include "process/child_process.h"
#include "process/large_pages.h"

namespace cpx {

namespace {

// Messages from the child: a kind letter, then the text.
constexpr char kLogLine = 'L';
constexpr char kSolution = 'S';
constexpr char kFailure = 'F';
constexpr char kProgress = 'P';
constexpr char kLateIncumbent = 'X';

// A gentle stop: the parent signals the worker, which ends CBC's search at its next event.
constexpr int kStopSignal = SIGUSR1;
constexpr int kStopGraceMilliseconds = 2000;
constexpr double kProgressSeconds = 0.5;
volatile sig_atomic_t stopSignalled = 0;
void noteStopSignal(int) { stopSignalled = 1; }

// A table of many entries, all the same value, goes to the worker as that value once, its
// count marked: a large model's bounds are often all 0 or all infinite, and its coefficients
// all 1. The same bits, so -0 and 0 stay apart.
constexpr uint64_t kSameValue = uint64_t{1} << 63;
constexpr size_t kSameValueFrom = 4096;
// More entries than a model's table can hold: no request carries such a count.
constexpr uint64_t kMostEntries = uint64_t{1} << 32;

template <class T>
bool allSame(const std::vector<T>& v) {
    if (v.size() < kSameValueFrom) return false;
    for (size_t i = 1; i < v.size(); ++i)
        if (std::memcmp(&v[i], &v[0], sizeof(T)) != 0) return false;
    return true;
}

// Counts the bytes a Writer would write, so that it can reserve them at once. Given a list, it
// counts a table of one value as that value once (as a StreamWriter sends it) and notes in
// the list which tables are such.
class Sizer {
  public:
    explicit Sizer(std::vector<bool>* sameValue = nullptr) : sameValue_(sameValue) {}
    template <class T>
    bool put(const T&) {
        size_ += sizeof(T);
        return true;
    }
    template <class T>
    bool put(const std::vector<T>& v) {
        const bool one = sameValue_ && allSame(v);
        if (sameValue_) sameValue_->push_back(one);
        size_ += sizeof(uint64_t) + (one ? 1 : v.size()) * sizeof(T);
        return true;
    }
    bool put(const std::string& v) {
        size_ += sizeof(uint64_t) + v.size();
        return true;
    }
    size_t size() const { return size_; }

  private:
    std::vector<bool>* sameValue_;
    size_t size_ = 0;
};

// Writes values in a row; put() always succeeds, so one list of fields serves both ways.
class Writer {
  public:
    Writer() = default;
    explicit Writer(size_t size) { out_.reserve(size); }
    template <class T>
    bool put(const T& v) {
        out_.append(reinterpret_cast<const char*>(&v), sizeof v);
        return true;
    }
    template <class T>
    bool put(const std::vector<T>& v) {
        put(static_cast<uint64_t>(v.size()));
        if (!v.empty()) out_.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
        return true;
    }
    bool put(const std::string& v) {
        put(static_cast<uint64_t>(v.size()));
        out_.append(v);
        return true;
    }
    std::string take() { return std::move(out_); }

  private:
    std::string out_;
};

// Writes what a Writer would, straight into the worker's channel: small values gather in a
// buffer, and a large table goes out from where it lies, never copied whole.
// Tables of one value go as the Sizer's list says, in the order it noted them.
class StreamWriter {
  public:
    StreamWriter(const proc::RequestSource::Put& out, const std::vector<bool>& sameValue)
        : out_(out), sameValue_(sameValue) {}
    template <class T>
    bool put(const T& v) {
        return bytes(&v, sizeof v);
    }
    template <class T>
    bool put(const std::vector<T>& v) {
        if (table_ < sameValue_.size() && sameValue_[table_++])
            return put(static_cast<uint64_t>(v.size()) | kSameValue) && bytes(v.data(), sizeof(T));
        return put(static_cast<uint64_t>(v.size())) && bytes(v.data(), v.size() * sizeof(T));
    }
    bool put(const std::string& v) {
        return put(static_cast<uint64_t>(v.size())) && bytes(v.data(), v.size());
    }
    bool finish() { return flush(); }

  private:
    static constexpr size_t kDirect = 1 << 16;
    bool bytes(const void* data, size_t size) {
        if (size == 0) return ok_;
        if (size < kDirect) {
            small_.append(static_cast<const char*>(data), size);
            return ok_;
        }
        return flush() && (ok_ = out_(data, size));
    }
    bool flush() {
        if (ok_ && !small_.empty()) ok_ = out_(small_.data(), small_.size());
        small_.clear();
        return ok_;
    }

    const proc::RequestSource::Put& out_;
    const std::vector<bool>& sameValue_;
    size_t table_ = 0;
    std::string small_;
    bool ok_ = true;
};

// Reads them back; put() fails when the bytes run out.
class Reader {
  public:
    explicit Reader(const std::string& in) : in_(in) {}
    template <class T>
    bool put(T& v) {
        if (in_.size() - pos_ < sizeof v) return false;
        std::memcpy(&v, in_.data() + pos_, sizeof v);
        pos_ += sizeof v;
        return true;
    }
    template <class T>
    bool put(std::vector<T>& v) {
        uint64_t size = 0;
        if (!put(size) || (in_.size() - pos_) / sizeof(T) < size) return false;
        proc::reserveLarge(v, size);
        v.resize(size);
        if (size > 0) std::memcpy(v.data(), in_.data() + pos_, size * sizeof(T));
        pos_ += size * sizeof(T);
        return true;
    }
    bool put(std::string& v) {
        uint64_t size = 0;
        if (!put(size) || in_.size() - pos_ < size) return false;
        v.assign(in_, pos_, size);
        pos_ += size;
        return true;
    }
    bool atEnd() const { return pos_ == in_.size(); }

  private:
    const std::string& in_;
    size_t pos_ = 0;
};

// Reads them from the worker's channel, each table straight into its vector.
class StreamReader {
  public:
    explicit StreamReader(proc::RequestStream& in) : in_(in) {}
    template <class T>
    bool put(T& v) {
        return in_.read(&v, sizeof v);
    }
    template <class T>
    bool put(std::vector<T>& v) {
        uint64_t size = 0;
        if (!put(size)) return false;
        if (size & kSameValue) {
            size &= ~kSameValue;
            T value;
            if (size > kMostEntries || !put(value)) return false;
            proc::reserveLarge(v, size);
            v.assign(size, value);
            return true;
        }
        if (in_.left() / sizeof(T) < size) return false;
        proc::reserveLarge(v, size);
        v.resize(size);
        return size == 0 || in_.read(v.data(), size * sizeof(T));
    }
    bool put(std::string& v) {
        uint64_t size = 0;
        if (!put(size) || in_.left() < size) return false;
        v.resize(size);
        return size == 0 || in_.read(&v[0], size);
    }
    bool atEnd() const { return in_.left() == 0; }

  private:
    proc::RequestStream& in_;
};

// What the worker needs for one run: the model, the parameters, the settings, and (tests
// only) a signal to die of. Model is ModelData, const for writing.
template <class Io, class Model, class Params, class Settings, class Signal, class Flag>
bool requestFields(Io& io, Model& d, Params& params, Settings& settings, Signal& deathSignal,
                   Flag& watched, Signal& stall) {
    bool ok = io.put(d.name) && io.put(d.ncols) && io.put(d.nrows) && io.put(d.objsense) &&
              io.put(d.cost) && io.put(d.lb) && io.put(d.ub) && io.put(d.sense) && io.put(d.rhs) &&
              io.put(d.rngval) && io.put(d.rowLower) && io.put(d.rowUpper) && io.put(d.colStart) &&
              io.put(d.rowIndex) && io.put(d.value) && io.put(d.ctype) && io.put(d.startIndex) &&
              io.put(d.startValue);
    for (size_t i = 0; ok && i < paramCount(); ++i) {
        double v = params.get(&paramAt(i));
        ok = io.put(v);
        params.set(&paramAt(i), v);
    }
    return ok && io.put(settings.preprocess) && io.put(settings.presolve) &&
           io.put(settings.probing) && io.put(deathSignal) && io.put(watched) && io.put(stall);
}

template <class Io, class Report>
bool reportFields(Io& io, Report& report) {
    auto& r = report.result;
    return io.put(r.status) && io.put(r.substatus) && io.put(r.iterations) &&
           io.put(r.hasSolution) && io.put(r.objective) && io.put(r.bound) && io.put(r.x) &&
           io.put(report.boundKnown) && io.put(report.emptiedByPreprocessing) &&
           io.put(report.infeasibleInPreprocessing) && io.put(report.gapAtExit) &&
           io.put(r.nodes) && io.put(r.solutions);
}

// The request for the worker, written into its channel as the fields come.
proc::RequestSource requestFor(const ModelData& d, ParamValues& params, const CbcSettings& settings,
                               const int& deathSignal, const bool& watched, const int& stall) {
    proc::RequestSource request;
    std::vector<bool> sameValue;
    Sizer size(&sameValue);
    requestFields(size, d, params, settings, deathSignal, watched, stall);
    request.size = size.size();
    request.write = [&, sameValue = std::move(sameValue)](const proc::RequestSource::Put& put) {
        StreamWriter out(put, sameValue);
        return requestFields(out, d, params, settings, deathSignal, watched, stall) && out.finish();
    };
    return request;
}

bool unpackRequest(proc::RequestStream& bytes, ModelData& d, ParamValues& params,
                   CbcSettings& settings, int& deathSignal, bool& watched, int& stall) {
    StreamReader in(bytes);
    return requestFields(in, d, params, settings, deathSignal, watched, stall) && in.atEnd();
}

std::string pack(const CbcReport& report) {
    Sizer size;
    reportFields(size, report);
    Writer w(size.size());
    reportFields(w, report);
    return w.take();
}

bool unpack(const std::string& bytes, CbcReport& report) {
    Reader in(bytes);
    return reportFields(in, report) && in.atEnd();
}

// Runs in the worker: one request, one CBC run.
std::string serveRun(proc::RequestStream& request, proc::ChildChannel& channel) {
    // The worker outlives the folder the host was in when it started it: holding on to that
    // folder would keep it busy, and CBC, which asks for the current folder, aborts once it is
    // removed. Nothing CBC does here depends on a folder.
    if (chdir("/") != 0) throw 0;
    ModelData model;
    ParamValues params;
    CbcSettings settings;
    int deathSignal = 0;
    bool watched = false;
    int stall = 0;
    if (!unpackRequest(request, model, params, settings, deathSignal, watched, stall)) throw 0;
    if (deathSignal) raise(deathSignal);
    while (stall == 1) pause();
    CbcListener listener;
    if (watched) {
        stopSignalled = 0;
        struct sigaction action = {};
        action.sa_handler = noteStopSignal;
        sigaction(kStopSignal, &action, nullptr);
        listener.stopRequested = [] { return stopSignalled != 0; };
        const auto started = std::chrono::steady_clock::now();
        double lastSent = -kProgressSeconds;
        listener.nodeDone = [&channel, started, lastSent](double nodes, double incumbent,
                                                          double bound) mutable {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            if (seconds - lastSent < kProgressSeconds) return;
            lastSent = seconds;
            Writer w;
            w.put(kProgress);
            w.put(nodes);
            w.put(incumbent);
            w.put(bound);
            w.put(seconds);
            channel.send(w.take());
        };
    }
    std::atomic<bool> found(false);
    if (stall == 2) {
        // Held for good outside CBC's lock, as in an LP that never ends; only the caller's
        // deadline or stop ends it.
        const auto stopAsked = listener.stopRequested;
        listener.stopRequested = [stopAsked, &found] {
            while (found) pause();
            return stopAsked && stopAsked();
        };
    }
    listener.logLine = [&channel](const std::string& line) {
        channel.send(std::string(1, kLogLine) + line);
    };
    listener.solutionFound = [&channel, &found] {
        found = true;
        channel.send(std::string(1, kSolution));
    };
    const double timeLimit = params.get(CPX_PARAM_TILIM);
    if (timeLimit < 1e75) {
        listener.lateSeconds = overrunSeconds(timeLimit) / 4;
        listener.lateIncumbent = [&channel](const std::vector<double>& x) {
            Writer w(1 + sizeof(uint64_t) + x.size() * sizeof(double));
            w.put(kLateIncumbent);
            w.put(x);
            channel.send(w.take());
        };
    }
    // The answer goes out before CBC's objects and the model are freed; the next request
    // waits for that in the socket.
    listener.reportReady = [&channel](const CbcReport& report) { channel.reply(pack(report)); };
    std::string failure;
    try {
        const CbcReport report = runCbc(model, params, settings, listener);
        return channel.replied() ? std::string() : pack(report);
    } catch (const CoinError& e) {
        failure = "CBC raised an error: " + e.message();
    } catch (const std::bad_alloc&) {
        failure = "out of memory";
    }
    channel.send(std::string(1, kFailure) + failure);
    throw 0;  // ends the worker without a result
}

// The one process CBC runs in, started at the first solve, again after a crash or a stop,
// and ended when the layer is unloaded.
proc::Worker& cbcWorker() {
    static proc::Worker worker{proc::Worker::StreamHandler(serveRun)};
    return worker;
}

}  // namespace

double overrunSeconds(double timeLimit) { return std::max(0.6, 0.015 * timeLimit); }

// The model read from the request, CBC's columns and CLP's copies: about four times the model
// before CBC starts.
void prepareCbcRun(size_t modelBytes) { cbcWorker().prepare(4 * uint64_t{modelBytes}); }

IsolatedOutcome runCbcIsolated(const ModelData& model, const ParamValues& params,
                               const CbcSettings& settings,
                               const std::function<void(const std::string&)>& logLine,
                               const volatile int* stop) {
    return runCbcIsolated(model, params, settings, logLine, stop, IsolatedWatch());
}

IsolatedOutcome runCbcIsolated(const ModelData& model, const ParamValues& params,
                               const CbcSettings& settings,
                               const std::function<void(const std::string&)>& logLine,
                               const volatile int* stop, const IsolatedWatch& control) {
    IsolatedOutcome outcome;
    proc::ChildWatch watch;
    std::vector<double> lateIncumbent;
    watch.onMessage = [&](const std::string& message) {
        if (message.empty()) return;
        if (message[0] == kLateIncumbent) {
            Reader in(message);
            char kind = 0;
            std::vector<double> x;
            if (in.put(kind) && in.put(x) && in.atEnd() && x.size() == size_t(model.ncols))
                lateIncumbent.swap(x);
        }
        if (message[0] == kSolution) outcome.solutionSeen = true;
        if (message[0] == kLogLine && logLine) logLine(message.substr(1));
        if (message[0] == kFailure) outcome.failure = message.substr(1);
        if (message[0] == kProgress && control.progress) {
            Reader in(message);
            char kind = 0;
            double nodes = 0, incumbent = 0, bound = 0, seconds = 0;
            if (in.put(kind) && in.put(nodes) && in.put(incumbent) && in.put(bound) &&
                in.put(seconds))
                control.progress(nodes, incumbent, bound, seconds);
        }
    };
    const bool watched = control.gentleStop || control.progress;
    if (control.gentleStop) {
        watch.stopSignal = kStopSignal;
        watch.stopGraceMilliseconds = kStopGraceMilliseconds;
    }
    // Tests give a run a time limit of so many microseconds; the deadline follows it.
    ParamValues requestParams = params;
    std::chrono::steady_clock::time_point deadline = control.deadline;
    double timeLimit = control.timeLimit;
    int microseconds = 0;
    if (faultFires("CBC run time limit", &microseconds)) {
        timeLimit = microseconds * 1e-6;
        requestParams.set(findParam(CPX_PARAM_TILIM), timeLimit);
        deadline = std::chrono::steady_clock::now() +
                   std::chrono::microseconds(static_cast<long long>(microseconds));
    }
    std::chrono::steady_clock::time_point endAt = std::chrono::steady_clock::time_point::max();
    if (deadline != endAt)
        endAt = deadline + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(overrunSeconds(timeLimit)));
    bool deadlinePassed = false;
    watch.stopRequested = [stop, endAt, &deadlinePassed, &watch] {
        if (stop && *stop != 0) return true;
        if (std::chrono::steady_clock::now() < endAt) return false;
        // The deadline ends the run at once, gentle stop or not: the grace is over.
        deadlinePassed = true;
        watch.stopGraceMilliseconds = 0;
        return true;
    };
    // Even without a stop flag, the child is polled: the wait stays interruptible.
    watch.pollMilliseconds = 20;

    // Tests make a run's process die of a given signal.
    int deathSignal = 0;
    if (!faultFires("CBC run", &deathSignal)) deathSignal = 0;
    // Or hold the run, as a long LP would: before CBC starts (1), or at CBC's first event
    // after it has found a point (2).
    int stall = 0;
    if (!faultFires("CBC run stall", &stall)) stall = 0;

    const proc::RequestSource request =
        requestFor(model, requestParams, settings, deathSignal, watched, stall);
    const proc::ChildOutcome child = cbcWorker().call(request, watch);
    if (child.stopped && deadlinePassed && !(stop && *stop != 0)) {
        // Ended at the deadline: the time limit, with the point CBC passed on before it.
        outcome.kind = IsolatedOutcome::Finished;
        outcome.endedAtDeadline = true;
        SolveResult& r = outcome.report.result;
        r.hasSolution = !lateIncumbent.empty();
        r.status = r.hasSolution ? CPXMIP_TIME_LIM_FEAS : CPXMIP_TIME_LIM_INFEAS;
        r.x.swap(lateIncumbent);
    } else if (child.stopped) {
        outcome.kind = IsolatedOutcome::Stopped;
    } else if (child.finished && unpack(child.result, outcome.report)) {
        outcome.kind = IsolatedOutcome::Finished;
        outcome.stoppedGently = child.stopSignalled && !deadlinePassed;
        // Or have it end in a status of their choosing: a time limit with its point and bound,
        // or one without either.
        int status = 0;
        if (faultFires("CBC run status", &status)) {
            SolveResult& r = outcome.report.result;
            r.status = status;
            if (status == CPXMIP_TIME_LIM_INFEAS) {
                r.hasSolution = outcome.report.boundKnown = false;
                r.x.clear();
            }
        }
        // A solution in the result counts as one seen.
        outcome.solutionSeen = outcome.solutionSeen || outcome.report.result.hasSolution;
    } else {
        outcome.kind = IsolatedOutcome::Failed;
        if (outcome.failure.empty())
            outcome.failure = child.finished ? "its result was incomplete" : child.failure;
    }
    return outcome;
}

}  // namespace cpx

#include "cpx/isolated_run.h"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include <CoinError.hpp>

#include "cpx/fault_injection.h"
#include "process/child_process.h"

namespace cpx {

namespace {

// Messages from the child: a kind letter, then the text.
constexpr char kLogLine = 'L';
constexpr char kSolution = 'S';
constexpr char kFailure = 'F';

class Writer {
public:
    template <class T>
    void put(const T& v) {
        out_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    template <class T>
    void put(const std::vector<T>& v) {
        put(static_cast<uint64_t>(v.size()));
        if (!v.empty()) out_.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
    }
    void put(const std::string& v) {
        put(static_cast<uint64_t>(v.size()));
        out_.append(v);
    }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

class Reader {
public:
    explicit Reader(const std::string& in) : in_(in) {}
    template <class T>
    bool get(T& v) {
        if (in_.size() - pos_ < sizeof v) return false;
        std::memcpy(&v, in_.data() + pos_, sizeof v);
        pos_ += sizeof v;
        return true;
    }
    template <class T>
    bool get(std::vector<T>& v) {
        uint64_t size = 0;
        if (!get(size) || (in_.size() - pos_) / sizeof(T) < size) return false;
        v.resize(size);
        if (size > 0) std::memcpy(v.data(), in_.data() + pos_, size * sizeof(T));
        pos_ += size * sizeof(T);
        return true;
    }
    bool get(std::string& v) {
        uint64_t size = 0;
        if (!get(size) || in_.size() - pos_ < size) return false;
        v.assign(in_, pos_, size);
        pos_ += size;
        return true;
    }
    bool atEnd() const { return pos_ == in_.size(); }

private:
    const std::string& in_;
    size_t pos_ = 0;
};

// What the worker needs for one run: the model, the parameters, the settings, and (tests
// only) a signal to die of.
std::string packRequest(const ModelData& d, const ParamValues& params, const CbcSettings& settings,
                        int deathSignal) {
    Writer w;
    w.put(d.name);
    w.put(d.ncols);
    w.put(d.nrows);
    w.put(d.objsense);
    w.put(d.cost);
    w.put(d.lb);
    w.put(d.ub);
    w.put(d.sense);
    w.put(d.rhs);
    w.put(d.rngval);
    w.put(d.rowLower);
    w.put(d.rowUpper);
    w.put(d.colStart);
    w.put(d.rowIndex);
    w.put(d.value);
    w.put(d.ctype);
    w.put(d.startIndex);
    w.put(d.startValue);
    for (size_t i = 0; i < paramCount(); ++i) w.put(params.get(&paramAt(i)));
    w.put(settings.preprocess);
    w.put(settings.presolve);
    w.put(deathSignal);
    return w.take();
}

bool unpackRequest(const std::string& bytes, ModelData& d, ParamValues& params,
                   CbcSettings& settings, int& deathSignal) {
    Reader in(bytes);
    bool ok = in.get(d.name) && in.get(d.ncols) && in.get(d.nrows) && in.get(d.objsense) &&
              in.get(d.cost) && in.get(d.lb) && in.get(d.ub) && in.get(d.sense) &&
              in.get(d.rhs) && in.get(d.rngval) && in.get(d.rowLower) && in.get(d.rowUpper) &&
              in.get(d.colStart) && in.get(d.rowIndex) && in.get(d.value) && in.get(d.ctype) &&
              in.get(d.startIndex) && in.get(d.startValue);
    for (size_t i = 0; ok && i < paramCount(); ++i) {
        double v = 0;
        ok = in.get(v);
        params.set(&paramAt(i), v);
    }
    return ok && in.get(settings.preprocess) && in.get(settings.presolve) &&
           in.get(deathSignal) && in.atEnd();
}

std::string pack(const CbcReport& report) {
    const SolveResult& r = report.result;
    Writer w;
    w.put(r.status);
    w.put(r.substatus);
    w.put(r.iterations);
    w.put(r.hasSolution);
    w.put(r.objective);
    w.put(r.bound);
    w.put(r.x);
    w.put(report.boundKnown);
    w.put(report.emptiedByPreprocessing);
    w.put(report.infeasibleInPreprocessing);
    w.put(report.gapAtExit);
    return w.take();
}

bool unpack(const std::string& bytes, CbcReport& report) {
    SolveResult& r = report.result;
    Reader in(bytes);
    return in.get(r.status) && in.get(r.substatus) && in.get(r.iterations) &&
           in.get(r.hasSolution) && in.get(r.objective) && in.get(r.bound) && in.get(r.x) &&
           in.get(report.boundKnown) && in.get(report.emptiedByPreprocessing) &&
           in.get(report.infeasibleInPreprocessing) && in.get(report.gapAtExit) && in.atEnd();
}

// Runs in the worker: one request, one CBC run.
std::string serveRun(const std::string& request, proc::ChildChannel& channel) {
    ModelData model;
    ParamValues params;
    CbcSettings settings;
    int deathSignal = 0;
    if (!unpackRequest(request, model, params, settings, deathSignal)) throw 0;
    if (deathSignal) raise(deathSignal);
    CbcListener listener;
    listener.logLine = [&channel](const std::string& line) {
        channel.send(std::string(1, kLogLine) + line);
    };
    listener.solutionFound = [&channel] { channel.send(std::string(1, kSolution)); };
    std::string failure;
    try {
        return pack(runCbc(model, params, settings, listener));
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
    static proc::Worker worker(serveRun);
    return worker;
}

std::mutex& workerMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

IsolatedOutcome runCbcIsolated(const ModelData& model, const ParamValues& params,
                               const CbcSettings& settings,
                               const std::function<void(const std::string&)>& logLine,
                               const volatile int* stop) {
    IsolatedOutcome outcome;
    proc::ChildWatch watch;
    watch.onMessage = [&](const std::string& message) {
        if (message.empty()) return;
        if (message[0] == kSolution) outcome.solutionSeen = true;
        if (message[0] == kLogLine && logLine) logLine(message.substr(1));
        if (message[0] == kFailure) outcome.failure = message.substr(1);
    };
    watch.stopRequested = [stop] { return stop && *stop != 0; };
    // Even without a stop flag, the child is polled: the wait stays interruptible.
    watch.pollMilliseconds = 20;

    // Tests make a run's process die of a given signal.
    int deathSignal = 0;
    if (!faultFires("CBC run", &deathSignal)) deathSignal = 0;

    proc::ChildOutcome child;
    {
        std::lock_guard<std::mutex> lock(workerMutex());
        child = cbcWorker().call(packRequest(model, params, settings, deathSignal), watch);
    }
    if (child.stopped) {
        outcome.kind = IsolatedOutcome::Stopped;
    } else if (child.finished && unpack(child.result, outcome.report)) {
        outcome.kind = IsolatedOutcome::Finished;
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

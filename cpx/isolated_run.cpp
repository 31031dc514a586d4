#include "cpx/isolated_run.h"

#include <csignal>
#include <cstdint>
#include <cstring>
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
    void put(const std::vector<double>& v) {
        put(static_cast<uint64_t>(v.size()));
        if (!v.empty())
            out_.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(double));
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
    bool get(std::vector<double>& v) {
        uint64_t size = 0;
        if (!get(size) || (in_.size() - pos_) / sizeof(double) < size) return false;
        v.resize(size);
        if (size > 0) std::memcpy(v.data(), in_.data() + pos_, size * sizeof(double));
        pos_ += size * sizeof(double);
        return true;
    }
    bool atEnd() const { return pos_ == in_.size(); }

private:
    const std::string& in_;
    size_t pos_ = 0;
};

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
    const bool dies = faultFires("CBC run", &deathSignal);

    proc::ChildOutcome child = proc::runInChild(
        [&](proc::ChildChannel& channel) {
            if (dies) raise(deathSignal);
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
            throw 0;  // ends the child without a result
        },
        watch);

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

// korvane through its entry point with the real solver: seeded random small MILPs, each with a
// random set of solver parameters (any number, any value: in range, at the ends, beyond them,
// and the values known to abort CBC). CBC runs in korvane's worker process, so an abort there
// must come back as a status or an error; what counts as a finding here is a crash of the
// calling process, a call that does not end in time, host memory kept, or an answer the exact
// oracle (every integer assignment, the LP left in rational arithmetic) contradicts.
//
//   solver_sweep SEED FIRST COUNT [SECONDS_PER_MODEL]
//
// Models run in a child process, one after another, each under an alarm; when the child dies
// the model it was on is reported and the rest go on in a fresh child. Prints one line per
// finding (with the call to repeat it) and a summary; exits 1 when anything was found.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cpx/cpx_api.h"
#include "cpx/solver_params.h"
#include "tests/differential/exact_oracle.h"
#include "tests/differential/random_milp.h"
#include "tests/testhost/test_host.h"

// Generates models and parameter sets in batches and runs them across a process boundary. The
// child calls callKorvane and writes each Answer to a pipe with sendAnswer; the parent reads them
// in the same order, solves each model exactly and passes both results to judge. Answers carry no
// model number, so the parent's counter next identifies the model, and an early end of the pipe
// points at the one that failed. The parameter helpers repeat korvane's conversion and range
// rules, so that judge knows whether a refusal was due.
extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

namespace {

using differential::Milp;
using differential::Outcome;
using differential::Truth;
using testhost::Array;

// The number and the value stay doubles, as they are in the option tables; toInt applies the
// conversion only where korvane's view of them is needed.
struct Param {
    bool asDouble;  // in OPTIONS.double rather than OPTIONS.int
    double number;
    double value;
};

// Parameters whose values may legitimately change the answer (limits, tolerances, cutoffs).
bool changesAnswer(int number) {
    switch (number) {
        case CPX_PARAM_THREADS:
        case CPX_PARAM_SCRIND:
        case CPX_PARAM_RANDOMSEED:
        case CPX_PARAM_MIPDISPLAY:
        case CPX_PARAM_PREIND:
        case CPX_PARAM_MIPEMPHASIS:
        case CPX_PARAM_WORKMEM:
            return false;
        // Anything not listed, unknown numbers included, counts as able to change the answer,
        // which makes judge more lenient rather than report a false finding.
        default:
            return true;
    }
}

// Draws zero to four parameters, possibly the same one twice. All draws come from the given
// generator, so the same seed gives the same set.
std::vector<Param> randomParams(std::mt19937_64& rng) {
    auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
    auto uniform = [&rng](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng);
    };
    std::vector<Param> out(pick(5));
    for (Param& p : out) {
        const cpx::ParamInfo& info = cpx::paramAt(pick(cpx::paramCount()));
        // About one in forty gets an arbitrary number from 0 to 3999, and the same share is put in
        // the wrong table below, to exercise refusals.
        p.number = pick(40) == 0 ? static_cast<double>(pick(4000)) : info.number;
        const bool isInt = info.type == cpx::ParamType::Int;
        p.asDouble = pick(40) == 0 ? isInt : !isInt;
        // Huge ranges are cut to a million on either side, so ordinary draws are not all enormous:
        // a range of 0 to 2147483647 is sampled from 0 to 1e6.
        const double span = std::min(info.maxValue, 1e6) - std::max(info.minValue, -1e6);
        static const double kKnown[] = {200, 1000, 2147483647.0, 1e40, -1e40, 1e75, 0, 1, -1};
        switch (pick(24)) {
            case 0:
                p.value = info.minValue;
                break;
            case 1:
                p.value = info.maxValue;
                break;
            case 2:
                p.value = info.defaultValue;
                break;
            case 3:
                p.value = info.minValue - 1;
                break;
            case 4:
                // Being past the end does not guarantee a refusal: for an integer maximum of
                // 2147483647 this gives 2147483648, which toInt saturates back to the maximum.
                // Expectations therefore come from allAccepted, not from the case chosen here.
                p.value = info.maxValue + (isInt ? 1 : info.maxValue);
                break;
            case 5:
            case 6:
            case 7:
                p.value = kKnown[pick(std::size(kKnown))];
                break;
            default:
                p.value = std::max(info.minValue, -1e6) + uniform(0, 1) * span;
                if (isInt) p.value = std::floor(p.value);
        }
        // Most runs keep the time limits short, so that a slow value costs seconds, not hours.
        if (info.number == CPX_PARAM_TILIM && p.value > 5) p.value = uniform(0, 5);
    }
    return out;
}

// korvane's conversion of a parameter number or integer value: toward zero, saturated.
int toInt(double v) {
    // NaN and the limits are handled before the cast, which is undefined for values an int cannot
    // hold. So 2.9 gives 2, -2.9 gives -2 and 1e40 gives INT_MAX.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int>(v);
}

// Null when the converted number belongs to no parameter.
const cpx::ParamInfo* knownParam(const Param& p) { return cpx::findParam(toInt(p.number)); }

// The parameters as korvane will run them: false when one would be refused.
bool allAccepted(const std::vector<Param>& params) {
    for (const Param& p : params) {
        const cpx::ParamInfo* info = knownParam(p);
        // A known parameter in the wrong table is refused as well, even if its value would be in
        // range.
        if (!info || p.asDouble != (info->type == cpx::ParamType::Double)) return false;
        const double v = p.asDouble ? p.value : toInt(p.value);
        // Written as a negated conjunction so that NaN, which fails both comparisons, is refused.
        if (!(v >= info->minValue && v <= info->maxValue)) return false;
    }
    return true;
}

// A later entry overrides an earlier one for the same parameter; the fallback is used when there
// is none.
double paramValue(const std::vector<Param>& params, int number, double fallback) {
    double v = fallback;
    for (const Param& p : params)
        if (knownParam(p) && knownParam(p)->number == number) v = p.value;
    return v;
}

// Picks the rows for one of the two tables and lays them out by column, numbers first: (1, 5) and
// (2, 7) become 1, 2, 5, 7. The order of the rows is kept, which matters when a parameter is
// repeated.
Array optionTable(const std::vector<Param>& params, bool asDouble) {
    std::vector<double> ids, values;
    for (const Param& p : params)
        if (p.asDouble == asDouble) {
            ids.push_back(p.number);
            values.push_back(p.value);
        }
    std::vector<double> table(ids);
    table.insert(table.end(), values.begin(), values.end());
    return testhost::matrix(ids.size(), 2, table);
}

// What crosses the pipe for one model. The status, objective and x are filled only if the call
// returned without an error.
struct Answer {
    int32_t end = 0;  // 0 returned, 1 host error, 2 host memory kept
    double status = 0, objval = 0;
    std::vector<double> x;
    std::string error;
};

Answer callKorvane(const Milp& m, const std::vector<Param>& params) {
    std::vector<std::pair<std::string, Array>> fields;
    bool anyInt = false, anyDouble = false;
    for (const Param& p : params) (p.asDouble ? anyDouble : anyInt) = true;
    // A table with no rows is left out, and with no parameters at all the options input is an
    // empty array instead of a struct.
    if (anyInt) fields.emplace_back("int", optionTable(params, false));
    if (anyDouble) fields.emplace_back("double", optionTable(params, true));
    const size_t rows = static_cast<size_t>(m.nrows), cols = static_cast<size_t>(m.ncols);
    std::vector<Array> in = testhost::args(
        testhost::scalar(m.sense), testhost::column(m.cost), testhost::matrix(rows, cols, m.a),
        testhost::column(m.rhs), testhost::charColumn(m.rowType), testhost::column(m.lb),
        testhost::column(m.ub), testhost::column(m.range), testhost::charColumn(m.colType),
        testhost::empty(), testhost::empty(), testhost::scalar(0), testhost::scalar(0),
        fields.empty() ? testhost::empty() : testhost::structure(std::move(fields)));
    testhost::CallResult r = testhost::call(mexFunction, 5, in);
    Answer a;
    if (r.ended_by_error) {
        a.end = 1;
        a.error = r.error;
    } else {
        a.status = testhost::values(r.outputs[3].get())[0];
        a.objval = testhost::values(r.outputs[1].get())[0];
        a.x = testhost::values(r.outputs[0].get());
    }
    // Comes last so that memory kept is reported whether the call returned or failed.
    if (!r.clean()) a.end = 2;
    return a;
}

// A pipe may take only part of the data or be interrupted by a signal, so this goes on until all
// bytes are written; false means the rest cannot be.
bool writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the pipe: the child has gone, possibly in the middle of an answer,
        // and a partial answer counts as none.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Sends raw fields in a fixed order, with each length ahead of its data. receiveAnswer must read
// the same fields in the same order, or the answers that follow are misread.
bool sendAnswer(int fd, const Answer& a) {
    const uint32_t nx = static_cast<uint32_t>(a.x.size());
    const uint32_t ne = static_cast<uint32_t>(a.error.size());
    return writeAll(fd, &a.end, sizeof a.end) && writeAll(fd, &a.status, sizeof a.status) &&
           writeAll(fd, &a.objval, sizeof a.objval) && writeAll(fd, &nx, sizeof nx) &&
           writeAll(fd, a.x.data(), nx * sizeof(double)) && writeAll(fd, &ne, sizeof ne) &&
           writeAll(fd, a.error.data(), ne);
}

// The limits on nx and ne stop a garbled length from causing a huge allocation; exceeding one is
// treated like a broken pipe.
bool receiveAnswer(int fd, Answer& a) {
    uint32_t nx = 0, ne = 0;
    if (!readAll(fd, &a.end, sizeof a.end) || !readAll(fd, &a.status, sizeof a.status) ||
        !readAll(fd, &a.objval, sizeof a.objval) || !readAll(fd, &nx, sizeof nx) || nx > 1000)
        return false;
    a.x.resize(nx);
    if (!readAll(fd, a.x.data(), nx * sizeof(double)) || !readAll(fd, &ne, sizeof ne) ||
        ne > 100000)
        return false;
    a.error.resize(ne);
    return readAll(fd, a.error.data(), ne);
}

// The first way x leaves the model (tolerances as loose as any accepted parameter allows).
std::string violation(const Milp& m, const std::vector<double>& x) {
    constexpr double kTol = 1e-4;
    for (int j = 0; j < m.ncols; ++j) {
        const auto [lo, hi] = differential::columnBounds(m, j);
        // The tolerance grows with the bound: 1e-4 near zero, 0.1 at a bound of 1000. The negated
        // form also reports a NaN in x.
        if (!(x[j] >= lo - kTol * std::max(1.0, std::fabs(lo)) &&
              x[j] <= hi + kTol * std::max(1.0, std::fabs(hi))))
            return "column " + std::to_string(j + 1) + " outside its bounds";
        if (m.colType[j] != 'C' && !(std::fabs(x[j] - std::round(x[j])) <= 0.5 * kTol + 1e-4))
            return "column " + std::to_string(j + 1) + " not integral";
    }
    for (int i = 0; i < m.nrows; ++i) {
        long double activity = 0, scale = 1;
        for (int j = 0; j < m.ncols; ++j) {
            activity += static_cast<long double>(m.coef(i, j)) * x[j];
            // The row tolerance follows the largest single term rather than the sum, since large
            // terms can cancel: 3000 and -2990 sum to 10 but allow an error of 0.3.
            scale = std::max(scale, std::fabs(static_cast<long double>(m.coef(i, j)) * x[j]));
        }
        const auto [lo, hi] = differential::rowBounds(m, i);
        const long double tol = kTol * scale;
        if (!(activity >= lo - tol && activity <= hi + tol))
            return "row " + std::to_string(i + 1) + " violated";
    }
    return "";
}

// Empty when the answer is one korvane may give for this model and these parameters.
std::string judge(const Milp& m, const Truth& t, const std::vector<Param>& params,
                  const Answer& a) {
    // Without a known truth nothing can be judged, so an oracle failure is itself a finding.
    if (t.outcome == Outcome::Unknown) return "oracle failed: " + t.failure;
    if (a.end == 2) return "host memory or arrays kept, or inputs written";
    const bool accepted = allAccepted(params);
    if (a.end == 1) {
        // A refused parameter value ends the call with korvane's error; so may an objective
        // whose span is too wide to weigh (never in these models).
        if (!accepted && a.error.find("There were errors.") != std::string::npos) return "";
        return "host error: " + a.error;
    }
    if (!accepted) return "a refused parameter value gave status " + std::to_string(a.status);
    bool limits = false, cutoff = false;
    for (const Param& p : params) {
        // The lookup cannot be null here, because allAccepted has found every parameter.
        const int n = knownParam(p)->number;
        limits = limits || changesAnswer(n);
        cutoff = cutoff || n == CPX_PARAM_CUTLO || n == CPX_PARAM_CUTUP;
    }
    const bool solved = a.status == 101 || a.status == 102;
    if (!solved) {
        // 119 is accepted for any model without an optimum, as it does not say which kind it is.
        if (a.status == 119 && t.outcome != Outcome::Optimal) return "";
        // A cutoff can exclude the true optimum, so these statuses are a finding only when none
        // was set.
        if (t.outcome == Outcome::Optimal && (a.status == 103 || a.status == 118) && !cutoff)
            return "status " + std::to_string(a.status) + " but the optimum is " +
                   std::to_string(t.objective);
        if (t.outcome == Outcome::Infeasible && a.status == 118)
            return "118 on an infeasible model";
        if (t.outcome == Outcome::Unbounded && a.status == 103 && !cutoff)
            return "103 on an unbounded model";
        // Any other unsolved status needs a parameter that could have stopped or altered the
        // search.
        if (!limits && t.outcome == Outcome::Optimal)
            return "status " + std::to_string(a.status) + " without a limit set";
        return "";
    }
    // Must precede violation, which indexes x by column without checking its length.
    if (a.x.size() != static_cast<size_t>(m.ncols)) return "x of the wrong size";
    const std::string outside = violation(m, a.x);
    if (!outside.empty()) return "status " + std::to_string(a.status) + " with " + outside;
    if (t.outcome != Outcome::Optimal)
        return "status " + std::to_string(a.status) + " on a model that is " +
               differential::outcomeName(t.outcome);
    // No feasible point beats the optimum; a solved one is within the gaps allowed of it.
    const double tol = 1e-5 * (1 + std::fabs(t.objective));
    // Multiplying by the sense makes positive mean worse in both directions: with sense -1, an
    // optimum of 10 and an answer of 9 give 1.
    const double worse = m.sense * (a.objval - t.objective);
    const double relGap = std::min(1.0, std::max(1e-4, paramValue(params, CPX_PARAM_EPGAP, 1e-4)));
    const double absGap = std::max(1e-6, paramValue(params, CPX_PARAM_EPAGAP, 1e-6));
    // The larger of the two gaps applies, plus rounding. With a relative gap of 0.05, an optimum
    // of 100 and an answer of 101, about 5.05 is allowed.
    const double allowed =
        std::max(relGap * std::max(std::fabs(a.objval), std::fabs(t.objective)), absGap) + tol;
    const bool gapsOrLimits = limits;
    // Beating the optimum by more than tol is a finding under any parameters; falling short by up
    // to allowed is accepted only for status 102 or when a parameter may change the answer.
    if (worse < -tol || worse > (gapsOrLimits || a.status == 102 ? allowed : tol))
        return "status " + std::to_string(a.status) + " with objval " + std::to_string(a.objval) +
               " but the optimum is " + std::to_string(t.objective);
    return "";
}

std::string callText(const Milp& m, const std::vector<Param>& params) {
    std::string text = differential::korvaneCall(m, {});
    std::string ints, doubles;
    for (const Param& p : params) {
        char row[64];
        // Seventeen significant digits reproduce a double exactly, so the printed call repeats the
        // same values.
        std::snprintf(row, sizeof row, "%.17g %.17g; ", p.number, p.value);
        (p.asDouble ? doubles : ints) += row;
    }
    return text + "  % options: int [" + ints + "] double [" + doubles + "]";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SEED FIRST COUNT [SECONDS_PER_MODEL]\n", argv[0]);
        return 2;
    }
    const uint64_t seed = std::strtoull(argv[1], nullptr, 10);
    const uint64_t first = std::strtoull(argv[2], nullptr, 10);
    const uint64_t count = std::strtoull(argv[3], nullptr, 10);
    const unsigned seconds = argc > 4 ? static_cast<unsigned>(std::atoi(argv[4])) : 60;
    constexpr uint64_t kBatch = 200;

    long calls = 0, solves = 0, findings = 0, crashes = 0, hangs = 0, refused = 0;
    long byStatus101 = 0;
    for (uint64_t start = first; start < first + count; start += kBatch) {
        const uint64_t end = std::min(first + count, start + kBatch);
        std::vector<Milp> models;
        std::vector<std::vector<Param>> params;
        for (uint64_t k = start; k < end; ++k) {
            models.push_back(differential::randomMilp(seed, k));
            // Each model has its own generator, seeded from its index, so running with FIRST set
            // to k and COUNT to 1 repeats model k with the same parameters.
            std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ull + k);
            params.push_back(randomParams(rng));
        }
        size_t next = 0;
        // Each pass forks one child for the models still open. It either gets through them or
        // loses one, which is then skipped, so the loop always advances.
        while (next < models.size()) {
            int fds[2];
            if (pipe(fds) != 0) return 3;
            // Empties the output buffers before the fork, so the child does not inherit pending
            // text and print it a second time.
            std::fflush(nullptr);
            const pid_t child = fork();
            if (child < 0) return 3;
            if (child == 0) {
                close(fds[0]);
                for (size_t k = next; k < models.size(); ++k) {
                    alarm(seconds);
                    const Answer a = callKorvane(models[k], params[k]);
                    // Cancelled before sending, so time spent waiting on a full pipe while the
                    // parent runs the oracle is not charged to a model.
                    alarm(0);
                    if (!sendAnswer(fds[1], a)) _exit(3);
                }
                _exit(0);
            }
            // The parent must give up its copy of the write end, or its read would never see the
            // end of the pipe after the child dies.
            close(fds[1]);
            Answer a;
            while (next < models.size() && receiveAnswer(fds[0], a)) {
                const Truth t = differential::solveExactly(models[next]);
                ++calls;
                solves += a.end != 1;
                refused += a.end == 1;
                byStatus101 += a.end == 0 && a.status == 101;
                const std::string fault = judge(models[next], t, params[next], a);
                if (!fault.empty()) {
                    ++findings;
                    std::printf("model %llu: %s\n%s\n",
                                static_cast<unsigned long long>(start + next), fault.c_str(),
                                callText(models[next], params[next]).c_str());
                }
                a = Answer();
                ++next;
            }
            // Closed before waiting, so a child still writing after a rejected answer gets an
            // error or signal instead of blocking both processes.
            close(fds[0]);
            int waitStatus = 0;
            while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
            }
            if (next < models.size()) {
                // An unhandled SIGALRM ends the child, so that signal means the time ran out; any
                // other early end counts as a crash.
                const bool hang = WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == SIGALRM;
                (hang ? hangs : crashes)++;
                ++findings;
                std::printf("model %llu: %s (%s)\n%s\n",
                            static_cast<unsigned long long>(start + next),
                            hang ? "no answer in time" : "the calling process died",
                            WIFSIGNALED(waitStatus) ? strsignal(WTERMSIG(waitStatus)) : "exit",
                            callText(models[next], params[next]).c_str());
                // If the child stops on the model at index 57, that one is reported and the next
                // child begins at 58.
                ++next;
            }
        }
        std::fflush(stdout);
    }
    std::printf(
        "solver sweep: seed %llu, models %llu..%llu: %ld calls, %ld solved by CBC (%ld "
        "status 101), %ld refused for a parameter value, %ld crashes, %ld hangs, %ld "
        "findings\n",
        static_cast<unsigned long long>(seed), static_cast<unsigned long long>(first),
        static_cast<unsigned long long>(first + count - 1), calls, solves, byStatus101, refused,
        crashes, hangs, findings);
    // Findings give 1; 2 and 3 are kept for wrong usage and for a failed pipe or fork.
    return findings == 0 ? 0 : 1;
}

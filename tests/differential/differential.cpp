/*
 * Checks korvane's answers to small optimisation models against an exact solver and tallies the
 * faults. Both public runners wrap their models in a function that makes the k-th labelled model
 * and pass it to one shared loop. For each batch that loop solves the models exactly, has korvane
 * solve them in child processes, and judges the answers one by one. Each judgement goes into the
 * summary, and the first failing models also get a written report with the call that was made.
 */
#include "tests/differential/differential.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace differential {
namespace {

constexpr double kObjectiveTol = 1e-6;  // absolute and relative
constexpr double kGap = 1e-4;           // the relative gap a 102 may leave
// Relative to the size of the bound or of the row's largest term, but never taken below this value
// itself. The integrality tolerance below is not scaled.
constexpr double kFeasibilityTol = 1e-6;
constexpr double kIntegralityTol = 1e-5;
// Bounds what is held in memory at once, as models, truths and answers live for one batch only. A
// run of 1200 models goes in batches of 500, 500 and 200.
constexpr size_t kModelsPerBatch = 500;

// Ten significant digits, for messages only; the checks compare the unrounded values.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

std::string vectorText(const std::vector<double>& v) {
    std::string s = "[";
    for (size_t k = 0; k < v.size(); ++k) s += (k ? "; " : "") + number(v[k]);
    return s + "]";
}

// The first way x leaves the model, or "" when it keeps every bound, row and integrality.
std::string violation(const Milp& m, const std::vector<double>& x) {
    for (int j = 0; j < m.ncols; ++j) {
        auto [lo, hi] = columnBounds(m, j);
        const std::string col = "column " + std::to_string(j + 1) + " = " + number(x[j]);
        // Written as a negated comparison, here and in the checks below, so that a NaN is
        // reported: each comparison with NaN is false, and x[j] < lo would let it pass. A lower
        // bound of -1000 allows 0.001 below it.
        if (!(x[j] >= lo - kFeasibilityTol * std::max(1.0, std::fabs(lo)))) {
            return col + " is below its lower bound " + number(lo);
        }
        if (!(x[j] <= hi + kFeasibilityTol * std::max(1.0, std::fabs(hi)))) {
            return col + " is above its upper bound " + number(hi);
        }
        if (m.colType[j] != 'C' && !(std::fabs(x[j] - std::round(x[j])) <= kIntegralityTol)) {
            return col + " is not integral";
        }
    }
    for (int i = 0; i < m.nrows; ++i) {
        // The scale follows the largest single term, not the sum, because large terms can cancel:
        // 1e6 - 1e6 has activity 0 but carries rounding of its terms' size, so its tolerance is 1.
        // Starting at 1 keeps the tolerance from falling below 1e-6.
        long double activity = 0, scale = 1;
        for (int j = 0; j < m.ncols; ++j) {
            const long double term = static_cast<long double>(m.coef(i, j)) * x[j];
            activity += term;
            scale = std::max(scale, std::fabs(term));
        }
        auto [lo, hi] = rowBounds(m, i);
        // An infinite end must stay out of the scale: it would make the tolerance infinite, and
        // the row's finite end would no longer be checked.
        if (!std::isinf(lo)) scale = std::max<long double>(scale, std::fabs(lo));
        if (!std::isinf(hi)) scale = std::max<long double>(scale, std::fabs(hi));
        const long double tol = kFeasibilityTol * scale;
        if (!(activity >= lo - tol && activity <= hi + tol)) {
            return "row " + std::to_string(i + 1) + " has activity " +
                   number(static_cast<double>(activity)) + " outside [" + number(lo) + ", " +
                   number(hi) + "]";
        }
    }
    return "";
}

std::string statusText(double status) { return "status " + number(status); }

std::string truthText(const Truth& t) {
    if (t.outcome == Outcome::Optimal) return "the optimum is " + number(t.objective);
    return std::string("the model is ") + outcomeName(t.outcome);
}

// The index is the caller's own number for the model, not its place in the batch, so a kept
// failure can be traced back to it.
struct Labelled {
    Milp model;
    std::string label;  // names the model in a report
    uint64_t index;
};

std::string report(const Labelled& l, const std::vector<IntParam>& options, const Truth& t,
                   const KorvaneAnswer& a, const Judgement& j) {
    std::string s = "% " + l.label + ":";
    for (const Finding& f : j.findings)
        s += std::string(" ") + faultName(f.fault) + ": " + f.what + ";";
    // Replaces the semicolon after the last finding. It relies on there being at least one
    // finding, as the caller ensures; with none, it would overwrite the colon after the label.
    s.back() = '\n';
    s += "%   exact: " + std::string(outcomeName(t.outcome));
    if (t.outcome == Outcome::Optimal)
        s += " " + number(t.objective) + " at x = " + vectorText(t.x);
    s += "\n";
    if (a.end == KorvaneAnswer::End::Returned) {
        s += "%   korvane: " + statusText(a.status) + ", objval " + number(a.objval) +
             ", x = " + vectorText(a.x) + "\n";
    }
    return s + korvaneCall(l.model, options) + "\n";
}

// The vectors of a batch run in parallel: entry k of batch, models, truths and answers belongs to
// the same model, so whatever is added to one must be added to all in the same order.
RunResult runLabelled(const std::function<Labelled(uint64_t)>& make, uint64_t count,
                      const std::vector<IntParam>& options, size_t failuresKept,
                      int secondsPerModel) {
    RunResult result;
    for (uint64_t start = 0; start < count; start += kModelsPerBatch) {
        const uint64_t end = std::min<uint64_t>(count, start + kModelsPerBatch);
        std::vector<Labelled> batch;
        std::vector<Milp> models;
        std::vector<Truth> truths;
        for (uint64_t k = start; k < end; ++k) {
            batch.push_back(make(k));
            models.push_back(batch.back().model);
            truths.push_back(solveExactly(models.back()));
        }
        const std::vector<KorvaneAnswer> answers =
            callKorvaneInChildren(models, options, secondsPerModel);
        for (size_t k = 0; k < batch.size(); ++k) {
            const Judgement j = judge(models[k], truths[k], answers[k]);
            result.summary.add(truths[k], j);
            // Models past failuresKept still count in the summary; only their reports are dropped.
            if (!j.findings.empty() && result.failures.size() < failuresKept) {
                result.failures.push_back(
                    {batch[k].index, report(batch[k], options, truths[k], answers[k], j)});
            }
        }
    }
    return result;
}

// A refusal that names the costs' span is an answer where the span is too wide to weigh.
bool refusalIsDue(const Milp& m, const std::string& detail) {
    if (detail.find("The objective's nonzero costs span") == std::string::npos) return false;
    double largest = 0, smallest = INFINITY;
    for (double c : m.cost) {
        // A zero cost would make smallest 0, and then a single nonzero cost would pass for too
        // wide a span.
        if (c == 0) continue;
        largest = std::max(largest, std::fabs(c));
        smallest = std::min(smallest, std::fabs(c));
    }
    // Costs of 1e7 and 1e-6 give 1e7 > 1e6, so the refusal is due. With no nonzero cost, largest
    // is 0 and smallest infinite, and the refusal counts as a host error.
    return largest > 1e12 * smallest;
}

}  // namespace

// Indexed by the enumerator's value, so the names must keep the order of Fault.
const char* faultName(Fault fault) {
    static const char* const names[kFaultCount] = {
        "wrong status", "wrong objective", "infeasible x", "objval != C'x", "bad outputs",
        "host error",   "host memory",     "crash",        "hang",          "oracle failed"};
    return names[static_cast<int>(fault)];
}

// Collects findings instead of stopping at the first, so one answer can show several faults. How
// the call ended is judged first; status, sizes and values are looked at only if it returned.
Judgement judge(const Milp& m, const Truth& t, const KorvaneAnswer& a) {
    Judgement j;
    auto find = [&j](Fault fault, std::string what) { j.findings.push_back({fault, what}); };
    // Without a known truth the model already counts as failing, but the answer's own consistency
    // is still checked below: its point, its objval and its zeros.
    if (t.outcome == Outcome::Unknown) find(Fault::OracleFailed, t.failure);
    if (a.end == KorvaneAnswer::End::Crashed) find(Fault::Crash, a.detail);
    if (a.end == KorvaneAnswer::End::TimedOut) find(Fault::Hang, a.detail);
    if (a.end == KorvaneAnswer::End::HostError) {
        if (refusalIsDue(m, a.detail)) {
            j.refusedScale = true;
        } else {
            find(Fault::HostError, a.detail);
        }
    }
    // A call that crashed or hung already has its own finding, so the clean flag is left out
    // there. It does count after a host error, even for a refusal that was due.
    if (a.end != KorvaneAnswer::End::Crashed && a.end != KorvaneAnswer::End::TimedOut && !a.clean) {
        find(Fault::HostMemory, "host memory or arrays kept, or inputs written");
    }
    if (a.end != KorvaneAnswer::End::Returned) return j;
    // The checks below index x by column, so a wrong size has to end the judgement here.
    if (a.x.size() != static_cast<size_t>(m.ncols) ||
        a.slack.size() != static_cast<size_t>(m.nrows)) {
        find(Fault::BadOutputs, "x or slack of the wrong size");
        return j;
    }

    const bool solved = a.status == 101 || a.status == 102;
    switch (t.outcome) {
        case Outcome::Optimal:
            if (!solved) find(Fault::WrongStatus, statusText(a.status) + ", " + truthText(t));
            break;
        case Outcome::Infeasible:
        case Outcome::Unbounded:
            // 119 is accepted for both outcomes and only counted; for a model with an optimum it
            // is a wrong status.
            if (a.status == 119) {
                j.tolerated119 = true;
            } else if (a.status != (t.outcome == Outcome::Infeasible ? 103 : 118)) {
                find(Fault::WrongStatus, statusText(a.status) + ", " + truthText(t));
            }
            break;
        case Outcome::Unknown:
            break;
    }

    // An answer without a solution must leave its outputs at zero, whatever the truth is. A NaN
    // fails this too.
    if (!solved) {
        const auto zero = [](const std::vector<double>& v) {
            return std::all_of(v.begin(), v.end(), [](double d) { return d == 0; });
        };
        if (!zero(a.x) || !zero(a.slack) || a.objval != 0 || a.iter != 0) {
            find(Fault::BadOutputs,
                 "x, objval, iter or slack written with " + statusText(a.status));
        }
        return j;
    }

    // Also reached when a model known to be infeasible or unbounded was reported as solved; the
    // point's own faults then join the wrong status.
    const std::string outside = violation(m, a.x);
    if (!outside.empty()) find(Fault::InfeasibleX, outside);

    // The scale adds up the terms' magnitudes, so cancelling costs do not make the check too
    // strict: terms of 1e6 and -1e6 give C'x = 0 and a tolerance of about 2.
    long double cx = 0, scale = 1;
    for (int k = 0; k < m.ncols; ++k) {
        const long double term = static_cast<long double>(m.cost[k]) * a.x[k];
        cx += term;
        scale += std::fabs(term);
    }
    if (!(std::fabs(a.objval - cx) <= kObjectiveTol * scale)) {
        find(Fault::ObjvalNotCx,
             "objval " + number(a.objval) + ", C'x " + number(static_cast<double>(cx)));
    }

    if (t.outcome == Outcome::Optimal) {
        // Positive when korvane's value is worse than z*.
        const double worse = m.sense * (a.objval - t.objective);
        const double tol = kObjectiveTol * (1 + std::fabs(t.objective));
        // Status 102 may stop short of the optimum by the relative gap. Near an optimum of 1000 it
        // may be worse by about 0.101, where 101 may be worse by only 0.001.
        const double allowed =
            a.status == 102 ? std::max(kGap * std::fabs(a.objval), kObjectiveTol) + tol : tol;
        // The lower limit holds for 102 as well: a value better than the exact optimum cannot
        // belong to a feasible point.
        if (!(worse <= allowed && worse >= -tol)) {
            find(Fault::WrongObjective,
                 statusText(a.status) + " with objval " + number(a.objval) + ", " + truthText(t));
        }
    }
    return j;
}

const char* variantName(Variant variant) {
    switch (variant) {
        case Variant::PresolveOff:
            return "presolve-off";
        case Variant::Scaled:
            return "scaled";
        default:
            return "default";
    }
}

// Compares against variantName, so both directions share one spelling. A new variant must join
// this list to be recognised; for an unknown name, variant keeps its value.
bool parseVariant(const std::string& name, Variant& variant) {
    for (Variant v : {Variant::Default, Variant::PresolveOff, Variant::Scaled}) {
        if (name == variantName(v)) {
            variant = v;
            return true;
        }
    }
    return false;
}

std::vector<IntParam> variantOptions(Variant variant) {
    if (variant == Variant::PresolveOff) return {{1030, 0}};
    return {};
}

// Presolve-off gets the same models as the default for equal seed and index and differs only in
// its options, so the two runs can be compared model by model. Scaled changes the models and
// leaves the options alone.
Milp variantModel(Variant variant, uint64_t seed, uint64_t index) {
    return variant == Variant::Scaled ? badlyScaledMilp(seed, index) : randomMilp(seed, index);
}

// Counts models rather than findings: a fault kind counts once per model, but a model with two
// kinds adds to both rows. The fault rows can therefore sum to more than the failing models.
void Summary::add(const Truth& truth, const Judgement& judgement) {
    ++models;
    ++byOutcome[static_cast<int>(truth.outcome)];
    bool seen[kFaultCount] = {};
    for (const Finding& f : judgement.findings) seen[static_cast<int>(f.fault)] = true;
    for (int k = 0; k < kFaultCount; ++k) byFault[k] += seen[k];
    tolerated119 += judgement.tolerated119;
    refusedScale += judgement.refusedScale;
    failing += !judgement.findings.empty();
}

std::string Summary::table(const std::string& title) const {
    std::string s = title + "\n";
    auto line = [&s](const std::string& name, long value) {
        char text[96];
        std::snprintf(text, sizeof text, "  %-22s %10ld\n", name.c_str(), value);
        s += text;
    };
    line("models", models);
    for (Outcome o :
         {Outcome::Optimal, Outcome::Infeasible, Outcome::Unbounded, Outcome::Unknown}) {
        line(std::string("  ") + outcomeName(o), byOutcome[static_cast<int>(o)]);
    }
    line("119 (tolerated)", tolerated119);
    line("refused: cost span", refusedScale);
    line("failing models", failing);
    for (int k = 0; k < kFaultCount; ++k) line(std::string("  ") + faultName(Fault(k)), byFault[k]);
    return s;
}

// Seed, index and variant pick the model and are all in its label, so passing a failure's index as
// first with a count of 1 runs that model alone.
RunResult runModels(Variant variant, uint64_t seed, uint64_t first, uint64_t count,
                    size_t failuresKept, int secondsPerModel) {
    const std::vector<IntParam> options = variantOptions(variant);
    return runLabelled(
        [&](uint64_t k) {
            const uint64_t index = first + k;
            return Labelled{variantModel(variant, seed, index),
                            "seed " + std::to_string(seed) + ", model " + std::to_string(index) +
                                " (" + variantName(variant) + ")",
                            index};
        },
        count, options, failuresKept, secondsPerModel);
}

// The variant only picks the options here. The models are used as given, so Scaled runs the same
// as Default.
RunResult runGivenModels(const std::vector<Milp>& models, Variant variant, size_t failuresKept,
                         int secondsPerModel) {
    return runLabelled(
        [&](uint64_t k) {
            return Labelled{models[k], "hand-made model " + std::to_string(k), k};
        },
        models.size(), variantOptions(variant), failuresKept, secondsPerModel);
}

}  // namespace differential

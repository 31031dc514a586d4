#include "cpx/solver_params.h"

#include <sched.h>

#include <algorithm>
#include <cassert>
#include <thread>
#include <vector>

#include "cpx/cpx_api.h"

namespace cpx {

namespace {

constexpr double kHuge = 1e75;  // the library's "no limit" for double parameters
constexpr double kIntMax = 2147483647.0;
constexpr double kNoLimit = 2100000000;

// More threads than processors only cost time; from 100 on CBC reads the value as mode flags
// plus a count, and several of those modes abort (200, 300, 400, 574, 1000, 2100, 5000).
double threadsInForce(double v) { return std::min(v, static_cast<double>(threadCap())); }

// CBC's answers go wrong (false infeasibility, a worse point called optimal) on the twenty
// MIPLIB test models from an integrality tolerance of 3e-3, a feasibility tolerance of 1e-4
// and an optimality tolerance of 1e-2 on (enigma and fixnet6 first). A tolerance ten times
// tighter than the first that failed runs instead: its answer also meets the one asked for.
double integralityInForce(double v) { return std::min(v, 1e-4); }
double feasibilityInForce(double v) { return std::min(v, 1e-5); }
double optimalityInForce(double v) { return std::min(v, 1e-3); }

// A cutoff at the layer's infinity: on the open side it is no cutoff; on the closed side no
// finite objective meets it, and it runs at the infinity itself, since CBC aborts on cutoffs
// beyond -1e30 (CglProbing).
double upperCutoffInForce(double v) {
    if (v >= CPX_INFBOUND) return kHuge;
    return std::max(v, -CPX_INFBOUND);
}
double lowerCutoffInForce(double v) {
    if (v <= -CPX_INFBOUND) return -kHuge;
    return std::min(v, CPX_INFBOUND);
}

// The options, by parameter. A limit goes to CBC only when set: at our default (no limit)
// CBC's own no-limit means the same, and an explicit solution limit turns CBC 2.10's search
// astray (bell5: 1.5 s -> hang).
using Options = std::vector<CbcOption>;
CbcOption real(const char* flag, double v) { return {CbcOption::Real, flag, v}; }
CbcOption whole(const char* flag, double v) { return {CbcOption::Whole, flag, v}; }
void limit(const char* flag, double v, Options& out) {
    if (v != kNoLimit) out.push_back(whole(flag, v));
}

void timeLimit(double v, const CbcContext&, Options& out) {
    if (v >= kHuge) return;
    out.push_back({CbcOption::Word, "-timeMode", 0, "elapsed"});
    out.push_back(real("-seconds", v));
}
// 100 + N: N threads in CBC's deterministic mode, so that a run can be repeated. Adding its
// root-cut threads (300 + N) makes two runs differ and stalls some roots for 10 s; adding its
// sub-tree threads (500 + N, 700 + N) aborts CBC at the root's heuristics.
void threads(double v, const CbcContext&, Options& out) {
    const int n = threadsToRun(v);
    if (n > 1) out.push_back(whole("-threads", 100 + n));
}
void relativeGap(double v, const CbcContext&, Options& out) { out.push_back(real("-ratioGap", v)); }
void absoluteGap(double v, const CbcContext&, Options& out) {
    out.push_back(real("-allowableGap", v));
}
void nodeLimit(double v, const CbcContext&, Options& out) { limit("-maxNodes", v, out); }
void solutionLimit(double v, const CbcContext&, Options& out) { limit("-maxSolutions", v, out); }
void iterationLimit(double v, const CbcContext&, Options& out) { limit("-maxIterations", v, out); }
// At their defaults the three tolerances run as CBC's own, 1e-7: a point found so meets the
// defaults too, and the search is faster overall (MIPLIB, serial, 60 s: misc07 solved in 43 s
// instead of not at all, mod011 50 -> 38 s; the dual tolerance alone at 1e-7 was no better).
// One set apart from its default and all three run as set: the integrality tolerance loosened
// to 1e-4 beside CBC's primal tolerance of 1e-7 made enigma's optimum 0 come back as 1.
constexpr double kIntegralityDefault = 1e-5;
constexpr double kFeasibilityDefault = 1e-6;
constexpr double kOptimalityDefault = 1e-6;
constexpr double kCbcTolerance = 1e-7;
double toleranceForCbc(double v, const CbcContext& c) {
    const ParamValues& p = c.params;
    const bool defaults = p.get(CPX_PARAM_EPINT) == kIntegralityDefault &&
                          p.get(CPX_PARAM_EPRHS) == kFeasibilityDefault &&
                          p.get(CPX_PARAM_EPOPT) == kOptimalityDefault;
    return defaults ? kCbcTolerance : v;
}
void integrality(double v, const CbcContext& c, Options& out) {
    out.push_back(real("-integerTolerance", std::max(toleranceForCbc(v, c), 1e-20)));
}
void feasibility(double v, const CbcContext& c, Options& out) {
    out.push_back(real("-primalTolerance", toleranceForCbc(v, c)));
}
void optimality(double v, const CbcContext& c, Options& out) {
    out.push_back(real("-dualTolerance", toleranceForCbc(v, c)));
}
// CBC minimises: a maximisation's lower cutoff goes in negated.
void lowerCutoff(double v, const CbcContext& c, Options& out) {
    if (c.objsense == -1 && -v < kHuge) out.push_back(real("-cutoff", -v));
}
void upperCutoff(double v, const CbcContext& c, Options& out) {
    if (c.objsense == 1 && v < kHuge) out.push_back(real("-cutoff", v));
}
void randomSeed(double v, const CbcContext&, Options& out) {
    if (v <= 0) return;
    out.push_back(whole("-randomCbcSeed", v));
    out.push_back(whole("-randomSeed", v));
}
// CBC runs at log level 1 at least, so that its preprocessing's notes reach the layer; what
// the user sees is filtered by the level chosen.
void display(double, const CbcContext& c, Options& out) {
    const LogLevels levels = logLevels(c.params);
    out.push_back(whole("-log", std::max(levels.cbc, 1)));
    out.push_back(whole("-slog", levels.lp));
}

const ParamInfo kParams[] = {
    {CPX_PARAM_SCRIND, ParamType::Int, 0, 0, 1, "screen indicator",
     "screen indicator: the solver's log on the console; VERBOSE sets 1", nullptr, nullptr, 0},
    {CPX_PARAM_TILIM, ParamType::Double, kHuge, 0, kHuge, "time limit, seconds",
     "time limit in seconds, wall clock, over both runs of a solve; 1e75: none", nullptr, timeLimit,
     9},
    {CPX_PARAM_THREADS, ParamType::Int, 0, 0, kIntMax, "threads",
     "threads: 0 automatic, serial for an LP and for a model under 20000 nonzeros with a third or "
     "more of its columns integer, else the processors this process may use (its affinity "
     "mask), at most 8; N > 1 runs N, at most the usable processors and 99; 1 runs serial",
     threadsInForce, threads, 12},
    {CPX_PARAM_EPGAP, ParamType::Double, 1e-4, 0, 1, "relative MIP gap", "relative MIP gap",
     nullptr, relativeGap, 1},
    {CPX_PARAM_EPAGAP, ParamType::Double, 1e-6, 0, kHuge, "absolute MIP gap", "absolute MIP gap",
     nullptr, absoluteGap, 2},
    {CPX_PARAM_NODELIM, ParamType::Int, kNoLimit, 0, kIntMax, "node limit",
     "node limit; 2100000000: none", nullptr, nodeLimit, 6},
    {CPX_PARAM_INTSOLLIM, ParamType::Int, kNoLimit, 1, kIntMax, "integer solution limit",
     "integer-solution limit; 2100000000: none", nullptr, solutionLimit, 7},
    {CPX_PARAM_EPINT, ParamType::Double, kIntegralityDefault, 0, 0.5, "integrality tolerance",
     "integrality tolerance; runs at most 1e-4; when 2010, 1016 and 1014 are all at their "
     "defaults, the three run as 1e-7",
     integralityInForce, integrality, 3},
    {CPX_PARAM_EPRHS, ParamType::Double, kFeasibilityDefault, 1e-9, 1e-1, "feasibility tolerance",
     "feasibility tolerance; runs at most 1e-5; at the defaults as 2010", feasibilityInForce,
     feasibility, 4},
    {CPX_PARAM_EPOPT, ParamType::Double, kOptimalityDefault, 1e-9, 1e-1, "optimality tolerance",
     "optimality tolerance; runs at most 1e-3; at the defaults as 2010", optimalityInForce,
     optimality, 5},
    {CPX_PARAM_CUTLO, ParamType::Double, -kHuge, -kHuge, kHuge, "lower cutoff",
     "lower cutoff, used when maximising; -1e20 and below: none, 1e20 and above run as 1e20",
     lowerCutoffInForce, lowerCutoff, 10},
    {CPX_PARAM_CUTUP, ParamType::Double, kHuge, -kHuge, kHuge, "upper cutoff",
     "upper cutoff, used when minimising; 1e20 and above: none, -1e20 and below run as -1e20",
     upperCutoffInForce, upperCutoff, 10},
    {CPX_PARAM_RANDOMSEED, ParamType::Int, 0, 0, kIntMax, "random seed, 0 the solver's own",
     "random seed; 0: the solver's own", nullptr, randomSeed, 11},
    {CPX_PARAM_MIPDISPLAY, ParamType::Int, 2, 0, 5, "MIP display level",
     "MIP display level, with the log on", nullptr, display, 0},
    // The layer decides CBC's preprocessing and presolve run by run (a second opinion runs
    // with the preprocessing switched); this sets the first run's.
    {CPX_PARAM_PREIND, ParamType::Int, 1, 0, 1, "presolve on/off",
     "presolve and preprocessing on/off", nullptr, nullptr, 0},
    {CPX_PARAM_MIPEMPHASIS, ParamType::Int, 0, 0, 4, "MIP emphasis",
     "MIP emphasis; accepted and read back, does not change the solve", nullptr, nullptr, 0},
    {CPX_PARAM_ITLIM, ParamType::Int, kNoLimit, 0, kIntMax, "iteration limit",
     "simplex iteration limit; 2100000000: none", nullptr, iterationLimit, 8},
    {CPX_PARAM_TRELIM, ParamType::Double, kHuge, 0, kHuge, "tree memory limit, MB",
     "tree memory limit, MB; accepted and read back, does not change the solve", nullptr, nullptr,
     0},
    {CPX_PARAM_WORKMEM, ParamType::Double, 128, 0, kHuge, "working memory, MB",
     "working memory, MB; accepted and read back, does not change the solve", nullptr, nullptr, 0},
};

constexpr size_t kCount = sizeof kParams / sizeof kParams[0];

int usableProcessors() {
#ifdef CPU_COUNT
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
    return static_cast<int>(std::thread::hardware_concurrency());
}

}  // namespace

const ParamInfo* findParam(int number) {
    for (const ParamInfo& p : kParams)
        if (p.number == number) return &p;
    return nullptr;
}

size_t paramIndex(const ParamInfo* info) { return static_cast<size_t>(info - kParams); }
size_t paramCount() { return kCount; }
const ParamInfo& paramAt(size_t index) { return kParams[index]; }

double valueInForce(const ParamInfo* info, double value) {
    return info->inForce ? info->inForce(value) : value;
}

int threadCap() {
    static const int cap = std::clamp(usableProcessors(), 1, 99);
    return cap;
}

// Past eight threads CBC's repeatable search gained nothing on the MIPLIB models (bell5,
// pp08a, vpm2 slower at 15 than at 8), and the machine is often shared.
int threadsToRun(double setting) {
    if (setting == 0) return std::min(threadCap(), kAutomaticThreads);
    return static_cast<int>(setting);
}

// CBC's repeatable parallel search waits for its slowest thread at every synchronisation: on
// a small model of mostly integer columns, whose node LPs take microseconds, that costs more
// than the threads give (mas76, stein45, pk1 twice as slow at 5 threads; bell5 no end at 4).
// Large node LPs or few integers among many continuous columns (cut and LP work at each node)
// gain from them (air04, air05, mod011, qiu, pp08a).
int threadsForModel(double setting, const ModelShape& shape) {
    if (setting != 0) return static_cast<int>(setting);
    if (shape.integers == 0) return 1;  // nothing to search
    const bool large = shape.nonzeros >= kNonzerosForThreads;
    const bool mostlyContinuous =
        3 * static_cast<size_t>(shape.integers) < static_cast<size_t>(shape.columns);
    return large || mostlyContinuous ? threadsToRun(0) : 1;
}

LogLevels logLevels(const ParamValues& params) {
    if (params.get(CPX_PARAM_SCRIND) == 0) return {0, 0};
    static const int kLogForDisplay[] = {0, 1, 1, 2, 3, 4};
    const int display = static_cast<int>(params.get(CPX_PARAM_MIPDISPLAY));
    return {kLogForDisplay[display], display >= 5 ? 2 : display >= 1 ? 1 : 0};
}

std::vector<CbcOption> cbcOptions(const ParamValues& params, int objsense) {
    const CbcContext context{objsense, params};
    std::vector<const ParamInfo*> rows;
    for (const ParamInfo& p : kParams)
        if (p.toCbc) rows.push_back(&p);
    std::stable_sort(rows.begin(), rows.end(), [](const ParamInfo* a, const ParamInfo* b) {
        return a->cbcPlace < b->cbcPlace;
    });
    std::vector<CbcOption> options;
    for (const ParamInfo* p : rows) p->toCbc(params.get(p), context, options);
    return options;
}

ParamValues::ParamValues() {
    static_assert(kCount <= sizeof values_ / sizeof values_[0], "grow ParamValues");
    for (size_t i = 0; i < kCount; ++i) values_[i] = kParams[i].defaultValue;
}

double ParamValues::get(int number) const {
    const ParamInfo* info = findParam(number);
    assert(info);
    return get(info);
}

void ParamValues::reset(int number) {
    const ParamInfo* info = findParam(number);
    assert(info);
    set(info, info->defaultValue);
}

}  // namespace cpx

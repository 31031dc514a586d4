#include "cpx/solver_params.h"

#include <sched.h>

#include <algorithm>
#include <cassert>
#include <thread>

#include "cpx/cpx_api.h"

namespace cpx {

namespace {

constexpr double kHuge = 1e75;  // the library's "no limit" for double parameters
constexpr double kIntMax = 2147483647.0;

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

const ParamInfo kParams[] = {
    {CPX_PARAM_SCRIND, ParamType::Int, 0, 0, 1, "screen indicator",
     "log routed to the log function; off: nothing reaches standard output", nullptr},
    {CPX_PARAM_TILIM, ParamType::Double, kHuge, 0, kHuge, "time limit, seconds",
     "-seconds (wall clock)", nullptr},
    {CPX_PARAM_THREADS, ParamType::Int, 0, 0, kIntMax, "threads",
     "0: automatic (usable processors, at most 8); -threads 100+N (repeatable) for N > 1",
     threadsInForce},
    {CPX_PARAM_EPGAP, ParamType::Double, 1e-4, 0, 1, "relative MIP gap", "-ratioGap", nullptr},
    {CPX_PARAM_EPAGAP, ParamType::Double, 1e-6, 0, kHuge, "absolute MIP gap", "-allowableGap",
     nullptr},
    {CPX_PARAM_NODELIM, ParamType::Int, 2100000000, 0, kIntMax, "node limit",
     "-maxNodes when set", nullptr},
    {CPX_PARAM_INTSOLLIM, ParamType::Int, 2100000000, 1, kIntMax, "integer solution limit",
     "-maxSolutions when set", nullptr},
    {CPX_PARAM_EPINT, ParamType::Double, 1e-5, 0, 0.5, "integrality tolerance",
     "-integerTolerance, at least 1e-20 and at most 1e-4", integralityInForce},
    {CPX_PARAM_EPRHS, ParamType::Double, 1e-6, 1e-9, 1e-1, "feasibility tolerance",
     "-primalTolerance, at most 1e-5", feasibilityInForce},
    {CPX_PARAM_EPOPT, ParamType::Double, 1e-6, 1e-9, 1e-1, "optimality tolerance",
     "-dualTolerance, at most 1e-3", optimalityInForce},
    {CPX_PARAM_CUTLO, ParamType::Double, -kHuge, -kHuge, kHuge, "lower cutoff",
     "-cutoff on maximisation; -1e20 and below: none; 1e20 and above: 1e20",
     lowerCutoffInForce},
    {CPX_PARAM_CUTUP, ParamType::Double, kHuge, -kHuge, kHuge, "upper cutoff",
     "-cutoff on minimisation; 1e20 and above: none; -1e20 and below: -1e20",
     upperCutoffInForce},
    {CPX_PARAM_RANDOMSEED, ParamType::Int, 0, 0, kIntMax, "random seed, 0 the solver's own",
     "-randomCbcSeed and -randomSeed when above 0", nullptr},
    {CPX_PARAM_MIPDISPLAY, ParamType::Int, 2, 0, 5, "MIP display level",
     "-log level 0,1,1,2,3,4 for 0..5 (with the screen indicator on)", nullptr},
    {CPX_PARAM_PREIND, ParamType::Int, 1, 0, 1, "presolve on/off",
     "0: -presolve off -preprocess off", nullptr},
    {CPX_PARAM_MIPEMPHASIS, ParamType::Int, 0, 0, 4, "MIP emphasis", "stored only", nullptr},
    {CPX_PARAM_ITLIM, ParamType::Int, 2100000000, 0, kIntMax, "iteration limit",
     "-maxIterations when set", nullptr},
    {CPX_PARAM_TRELIM, ParamType::Double, kHuge, 0, kHuge, "tree memory limit, MB",
     "stored only", nullptr},
    {CPX_PARAM_WORKMEM, ParamType::Double, 128, 0, kHuge, "working memory, MB", "stored only",
     nullptr},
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

ParamValues::ParamValues() {
    static_assert(kCount <= sizeof values_ / sizeof values_[0], "grow ParamValues");
    for (size_t i = 0; i < kCount; ++i) values_[i] = kParams[i].defaultValue;
}

double ParamValues::get(int number) const {
    const ParamInfo* info = findParam(number);
    assert(info);
    return get(info);
}

}  // namespace cpx

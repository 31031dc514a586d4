#include "cpx/solver_params.h"

#include <cassert>

#include "cpx/cpx_api.h"

namespace cpx {

namespace {

constexpr double kHuge = 1e75;  // the library's "no limit" for double parameters
constexpr double kIntMax = 2147483647.0;

const ParamInfo kParams[] = {
    {CPX_PARAM_SCRIND, ParamType::Int, 0, 0, 1, "screen indicator",
     "log routed to the log function; off: nothing reaches standard output"},
    {CPX_PARAM_TILIM, ParamType::Double, kHuge, 0, kHuge, "time limit, seconds",
     "-seconds (wall clock)"},
    {CPX_PARAM_THREADS, ParamType::Int, 0, 0, kIntMax, "threads (0 automatic)",
     "-threads when above 1; 0 and 1 run serial"},
    {CPX_PARAM_EPGAP, ParamType::Double, 1e-4, 0, 1, "relative MIP gap", "-ratioGap"},
    {CPX_PARAM_EPAGAP, ParamType::Double, 1e-6, 0, kHuge, "absolute MIP gap", "-allowableGap"},
    {CPX_PARAM_NODELIM, ParamType::Int, 2100000000, 0, kIntMax, "node limit",
     "-maxNodes when set"},
    {CPX_PARAM_INTSOLLIM, ParamType::Int, 2100000000, 1, kIntMax, "integer solution limit",
     "-maxSolutions when set"},
    {CPX_PARAM_EPINT, ParamType::Double, 1e-5, 0, 0.5, "integrality tolerance",
     "-integerTolerance (at least 1e-20)"},
    {CPX_PARAM_EPRHS, ParamType::Double, 1e-6, 1e-9, 1e-1, "feasibility tolerance",
     "-primalTolerance"},
    {CPX_PARAM_EPOPT, ParamType::Double, 1e-6, 1e-9, 1e-1, "optimality tolerance",
     "-dualTolerance"},
    {CPX_PARAM_CUTLO, ParamType::Double, -kHuge, -kHuge, kHuge, "lower cutoff",
     "-cutoff on maximisation"},
    {CPX_PARAM_CUTUP, ParamType::Double, kHuge, -kHuge, kHuge, "upper cutoff",
     "-cutoff on minimisation"},
    {CPX_PARAM_RANDOMSEED, ParamType::Int, 0, 0, kIntMax, "random seed (0 solver default)",
     "-randomCbcSeed and -randomSeed when above 0"},
    {CPX_PARAM_MIPDISPLAY, ParamType::Int, 2, 0, 5, "MIP display level",
     "-log level 0,1,1,2,3,4 for 0..5 (with the screen indicator on)"},
    {CPX_PARAM_PREIND, ParamType::Int, 1, 0, 1, "presolve on/off",
     "0: -presolve off -preprocess off"},
    {CPX_PARAM_MIPEMPHASIS, ParamType::Int, 0, 0, 4, "MIP emphasis", "stored only"},
    {CPX_PARAM_ITLIM, ParamType::Int, 2100000000, 0, kIntMax, "iteration limit",
     "-maxIterations when set"},
    {CPX_PARAM_TRELIM, ParamType::Double, kHuge, 0, kHuge, "tree memory limit, MB",
     "stored only"},
    {CPX_PARAM_WORKMEM, ParamType::Double, 128, 0, kHuge, "working memory, MB", "stored only"},
};

constexpr size_t kCount = sizeof kParams / sizeof kParams[0];

}  // namespace

const ParamInfo* findParam(int number) {
    for (const ParamInfo& p : kParams)
        if (p.number == number) return &p;
    return nullptr;
}

size_t paramIndex(const ParamInfo* info) { return static_cast<size_t>(info - kParams); }
size_t paramCount() { return kCount; }
const ParamInfo& paramAt(size_t index) { return kParams[index]; }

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

#include "cpx/solution_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "cpx/cpx_api.h"

namespace cpx {

namespace {

std::string describe(const char* format, int index, double value, double limit) {
    char text[160];
    std::snprintf(text, sizeof text, format, index, value, limit);
    return text;
}

// |v - nearbyint(v)| without a library call per column: the same value, as both differences
// are exact. Beyond 2^52 every double is whole.
double offInteger(double v) {
    if (!(std::fabs(v) < 4503599627370496.0)) return 0;
    const double f = std::fabs(v - static_cast<double>(static_cast<int64_t>(v)));
    return std::min(f, 1 - f);
}

}  // namespace

std::vector<double> rowActivities(const ModelData& d, const std::vector<double>& x) {
    std::vector<double> activity(d.nrows, 0.0);
    for (int j = 0; j < d.ncols; ++j)
        for (int k = d.colStart[j]; k < d.colStart[j + 1]; ++k)
            activity[d.rowIndex[k]] += d.value[k] * x[j];
    return activity;
}

double objectiveValue(const ModelData& d, const std::vector<double>& x) {
    double sum = 0;
    for (int j = 0; j < d.ncols; ++j) sum += d.cost[j] * x[j];
    return sum;
}

std::string pointFault(const ModelData& d, const std::vector<double>& x,
                       const std::vector<double>& activity, double feasibility,
                       double integrality) {
    for (int j = 0; j < d.ncols; ++j) {
        const double v = x[j];
        // A value at the library's infinity is no point but a direction: the model is
        // unbounded or badly posed, and no optimum.
        if (!(std::fabs(v) < CPX_INFBOUND))
            return describe("column %d has the value %g", j + 1, v, 0);
        const double lo = d.colLower(j), up = d.colUpper(j);
        if (v < lo - feasibility * std::max(1.0, std::fabs(lo)))
            return describe("column %d = %.17g is below its lower bound %.17g", j + 1, v, lo);
        if (v > up + feasibility * std::max(1.0, std::fabs(up)))
            return describe("column %d = %.17g is above its upper bound %.17g", j + 1, v, up);
        if (d.isInteger(j) && offInteger(v) > integrality)
            return describe("integer column %d has the value %.17g", j + 1, v, 0);
    }
    // A row's tolerance grows with its largest term, as the rounding in a*x does; as the
    // largest term counts from 1 up, a row within the tolerance at 1 passes without it, and
    // the terms are weighed only when some row needs them (a pass over the whole matrix).
    auto fault = [&](int i, double scale) {
        const double ax = activity[i], lo = d.rowLower[i], up = d.rowUpper[i];
        if (ax < lo - feasibility * std::max(scale, std::fabs(lo)))
            return describe("row %d: a*x = %.17g is below %.17g", i + 1, ax, lo);
        if (ax > up + feasibility * std::max(scale, std::fabs(up)))
            return describe("row %d: a*x = %.17g is above %.17g", i + 1, ax, up);
        return std::string();
    };
    int firstDoubt = -1;
    for (int i = 0; i < d.nrows && firstDoubt < 0; ++i)
        if (!fault(i, 1.0).empty()) firstDoubt = i;
    if (firstDoubt < 0) return std::string();
    std::vector<double> scale(d.nrows, 1.0);
    for (int j = 0; j < d.ncols; ++j)
        for (int k = d.colStart[j]; k < d.colStart[j + 1]; ++k)
            scale[d.rowIndex[k]] = std::max(scale[d.rowIndex[k]], std::fabs(d.value[k] * x[j]));
    for (int i = firstDoubt; i < d.nrows; ++i) {
        std::string text = fault(i, scale[i]);
        if (!text.empty()) return text;
    }
    return std::string();
}

}  // namespace cpx

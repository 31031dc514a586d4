#include "cpx/model_scaling.h"

#include <cmath>
#include <utility>

namespace cpx {

namespace {

// The power of two that brings a largest magnitude m outside [2^-30, 2^30] to
// [2^(top-1), 2^top); 1 when m is in range.
double factorFor(double m, int top) {
    if (m == 0 || !std::isfinite(m) || (m >= 0x1p-30 && m <= 0x1p30)) return 1;
    int exponent = 0;
    std::frexp(m, &exponent);
    return std::ldexp(1.0, top - exponent);
}

// The larger of m and |v|, as std::fmax has it (a NaN v leaves m), without its library call:
// the check runs it for every entry of a large model.
double largerMagnitude(double m, double v) {
    const double a = std::fabs(v);
    return a > m ? a : m;
}

}  // namespace

CbcScaling scalingForCbc(const ModelData& d) {
    CbcScaling s;
    double largestCost = 0;
    for (double c : d.cost) largestCost = largerMagnitude(largestCost, c);
    // A huge objective comes down only to 2^30, where its smaller costs keep what weight they
    // can above the solver's absolute tolerances; a row goes to [1/2, 1), as the relative
    // feasibility check sees it.
    s.objectiveFactor = factorFor(largestCost, largestCost > 1 ? 30 : 0);

    std::vector<double> largest(d.nrows, 0.0);
    for (size_t k = 0; k < d.value.size(); ++k)
        largest[d.rowIndex[k]] = largerMagnitude(largest[d.rowIndex[k]], d.value[k]);
    std::vector<double> factor(d.nrows);
    bool anyRow = false;
    for (int i = 0; i < d.nrows; ++i) {
        factor[i] = factorFor(largest[i], 0);
        anyRow = anyRow || factor[i] != 1;
    }
    if (anyRow) s.rowFactor = std::move(factor);
    return s;
}

void applyScaling(ModelData& d, const CbcScaling& s) {
    if (s.objectiveFactor != 1)
        for (double& c : d.cost) c *= s.objectiveFactor;
    if (s.rowFactor.empty()) return;
    const std::vector<double>& factor = s.rowFactor;
    for (size_t k = 0; k < d.value.size(); ++k) d.value[k] *= factor[d.rowIndex[k]];
    for (int i = 0; i < d.nrows; ++i) {
        // Infinite ends stay infinite under a positive factor.
        d.rhs[i] *= factor[i];
        d.rngval[i] *= factor[i];
        d.rowLower[i] *= factor[i];
        d.rowUpper[i] *= factor[i];
    }
}

ScaledModel scaleForCbc(const ModelData& model) {
    const CbcScaling scaling = scalingForCbc(model);
    ScaledModel s;
    s.data = model;
    applyScaling(s.data, scaling);
    s.objectiveFactor = scaling.objectiveFactor;
    s.changed = scaling.changed();
    return s;
}

}  // namespace cpx

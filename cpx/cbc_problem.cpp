#include "cpx/cbc_problem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>

#include "cpx/checked_solve.h"
#include "cpx/cpx_api.h"
#include "cpx/isolated_run.h"
#include "cpx/mps_writer.h"
#include "process/large_pages.h"

namespace cpx {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

double bound(double v) {
    if (v >= CPX_INFBOUND) return kInf;
    if (v <= -CPX_INFBOUND) return -kInf;
    return v;
}

bool isNan(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (std::isnan(v[i])) return true;
    return false;
}

// A cost or coefficient at the library's infinity is no number a model can use, and CLP
// asserts on such costs (ending the whole process).
bool isHuge(double v) { return std::fabs(v) >= CPX_INFBOUND; }

// Beyond this ratio between its largest and smallest nonzero cost, an objective cannot be
// weighed in double precision at the solver's tolerances: the small costs vanish and CBC
// answers for another model.
constexpr double kCostRatioLimit = 1e12;

// The tables of the last model let go, kept for the next copy: a large model's copy then lands
// in memory at hand instead of pages the system must clear and map again, which on a model of
// 10^6 nonzeros is most of the copy's time. One model's worth, up to kSpareBytes.
constexpr size_t kSpareBytes = size_t{64} << 20;

// A model this large has the worker make its memory ready while the model is copied and merged.
constexpr size_t kPreparedBytes = size_t{4} << 20;

template <class T>
size_t bytesOf(const std::vector<T>& v) {
    return v.capacity() * sizeof(T);
}

struct Spare {
    std::mutex mutex;
    ModelData model;
};

Spare& spare() {
    static Spare s;
    return s;
}

void keepSpare(ModelData&& d) {
    const size_t bytes = bytesOf(d.cost) + bytesOf(d.lb) + bytesOf(d.ub) + bytesOf(d.sense) +
                         bytesOf(d.rhs) + bytesOf(d.rngval) + bytesOf(d.rowLower) +
                         bytesOf(d.rowUpper) + bytesOf(d.colStart) + bytesOf(d.rowIndex) +
                         bytesOf(d.value) + bytesOf(d.ctype) + bytesOf(d.startIndex) +
                         bytesOf(d.startValue);
    if (bytes > kSpareBytes) return;
    Spare& s = spare();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.model = std::move(d);
}

// An empty model whose tables keep the spare's room.
ModelData takeSpare() {
    Spare& s = spare();
    ModelData d;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        d = std::move(s.model);
        s.model = ModelData();
    }
    for (auto* v : {&d.cost, &d.lb, &d.ub, &d.rhs, &d.rngval, &d.rowLower, &d.rowUpper, &d.value,
                    &d.startValue})
        v->clear();
    for (auto* v : {&d.colStart, &d.rowIndex, &d.startIndex}) v->clear();
    d.sense.clear();
    d.ctype.clear();
    d.name.clear();
    d.ncols = d.nrows = 0;
    d.objsense = 1;
    return d;
}

}  // namespace

CbcProblem::~CbcProblem() { keepSpare(std::move(data_)); }

bool CbcProblem::objectiveWithinReach(const double* objective, int n) {
    double largest = 0, smallest = kInf;
    for (int j = 0; j < n; ++j) {
        const double c = std::fabs(objective[j]);
        if (c == 0) continue;
        largest = std::max(largest, c);
        smallest = std::min(smallest, c);
    }
    if (largest <= kCostRatioLimit * smallest) return true;
    char text[256];
    std::snprintf(text, sizeof text,
                  "The objective's nonzero costs span %g to %g, more than %g apart; the solver "
                  "cannot weigh them in double precision. Rescale the objective.\n",
                  smallest, largest, kCostRatioLimit);
    refusal_ = text;
    return false;
}

int CbcProblem::copyLp(int numcols, int numrows, int objsense, const double* objective,
                       const double* rhs, const char* sense, const int* matbeg, const int* matcnt,
                       const int* matind, const double* matval, const double* lb, const double* ub,
                       const double* rngval) {
    refusal_.clear();
    if (numcols < 0 || numrows < 0 || (objsense != 1 && objsense != -1)) return CPXERR_BAD_ARGUMENT;
    if (numcols > 0 && (!matbeg || !matcnt)) return CPXERR_NULL_POINTER;
    // Room for every entry at once, so the tables of a large model are not regrown and copied:
    // the entries up to the first column refused below, which the caller's arrays hold.
    size_t entries = 0;
    for (int j = 0; j < numcols && matcnt[j] >= 0; ++j) {
        if (matcnt[j] > 0 && (!matind || !matval || matbeg[j] < 0)) break;
        entries += static_cast<size_t>(matcnt[j]);
    }
    const size_t bytes = entries * (sizeof(int) + sizeof(double)) +
                         static_cast<size_t>(numcols) * (3 * sizeof(double) + sizeof(int) + 1) +
                         static_cast<size_t>(numrows) * (4 * sizeof(double) + 1);
    if (bytes >= kPreparedBytes) prepareCbcRun(bytes);
    ModelData d = takeSpare();
    d.name = data_.name;
    d.ncols = numcols;
    d.nrows = numrows;
    d.objsense = objsense;
    for (auto* v : {&d.cost, &d.lb, &d.ub}) proc::reserveLarge(*v, static_cast<size_t>(numcols));
    d.cost.assign(numcols, 0.0);
    d.lb.assign(numcols, 0.0);
    d.ub.assign(numcols, kInf);
    proc::reserveLarge(d.rowIndex, entries);
    proc::reserveLarge(d.value, entries);
    proc::reserveLarge(d.colStart, static_cast<size_t>(numcols) + 1);
    d.rowIndex.resize(entries);
    d.value.resize(entries);
    d.colStart.resize(static_cast<size_t>(numcols) + 1);
    d.colStart[0] = 0;
    std::vector<int> seenInColumn(numrows, -1);
    // Written through plain pointers, as the tables cannot alias the caller's arrays; an entry
    // that fails the one combined test is looked at again for the error it makes.
    int* const rowIndex = d.rowIndex.data();
    double* const value = d.value.data();
    size_t kept = 0;
    for (int j = 0; j < numcols; ++j) {
        if (matcnt[j] < 0) return CPXERR_COUNT_RANGE;
        if (matcnt[j] > 0 && (!matind || !matval)) return CPXERR_NULL_POINTER;
        if (matcnt[j] > 0 && matbeg[j] < 0) return CPXERR_INDEX_RANGE;
        const int* const index = matind + (matcnt[j] > 0 ? matbeg[j] : 0);
        const double* const entry = matval + (matcnt[j] > 0 ? matbeg[j] : 0);
        for (int k = 0; k < matcnt[j]; ++k) {
            const int i = index[k];
            const double v = entry[k];
            if (static_cast<unsigned>(i) >= static_cast<unsigned>(numrows) ||
                !(std::fabs(v) < CPX_INFBOUND) || seenInColumn[i] == j) {
                if (i < 0 || i >= numrows) return CPXERR_ROW_INDEX_RANGE;
                if (std::isnan(v)) return CPXERR_NAN;
                if (isHuge(v)) return CPXERR_BAD_ARGUMENT;
                return CPXERR_DUP_ENTRY;
            }
            seenInColumn[i] = j;
            rowIndex[kept] = i;
            value[kept] = v;
            kept += v != 0;
        }
        d.colStart[j + 1] = static_cast<int>(kept);
    }
    d.rowIndex.resize(kept);
    d.value.resize(kept);
    if ((objective && isNan(objective, numcols)) || (lb && isNan(lb, numcols)) ||
        (ub && isNan(ub, numcols)) || (rhs && isNan(rhs, numrows)) ||
        (rngval && isNan(rngval, numrows)))
        return CPXERR_NAN;
    if (objective && std::any_of(objective, objective + numcols, isHuge))
        return CPXERR_BAD_ARGUMENT;
    if (objective && !objectiveWithinReach(objective, numcols)) return CPXERR_BAD_ARGUMENT;
    for (int j = 0; j < numcols; ++j) {
        if (objective) d.cost[j] = objective[j];
        if (lb) d.lb[j] = bound(lb[j]);
        if (ub) d.ub[j] = bound(ub[j]);
    }
    d.sense.assign(numrows, 'E');
    d.rhs.assign(numrows, 0.0);
    d.rngval.assign(numrows, 0.0);
    d.rowLower.resize(numrows);
    d.rowUpper.resize(numrows);
    for (int i = 0; i < numrows; ++i) {
        if (sense) d.sense[i] = sense[i];
        if (rhs) d.rhs[i] = bound(rhs[i]);
        if (rngval) d.rngval[i] = rngval[i];
        double b = d.rhs[i];
        switch (d.sense[i]) {
            case 'E':
                d.rowLower[i] = d.rowUpper[i] = b;
                break;
            case 'L':
                d.rowLower[i] = -kInf;
                d.rowUpper[i] = b;
                break;
            case 'G':
                d.rowLower[i] = b;
                d.rowUpper[i] = kInf;
                break;
            case 'R':
                // [rhs, rhs + r] for r >= 0, [rhs + r, rhs] for r < 0.
                d.rowLower[i] = d.rngval[i] >= 0 ? b : b + d.rngval[i];
                d.rowUpper[i] = d.rngval[i] >= 0 ? b + d.rngval[i] : b;
                // An infinite rhs with a range of the other infinity leaves that end open.
                if (std::isnan(d.rowLower[i])) d.rowLower[i] = -kInf;
                if (std::isnan(d.rowUpper[i])) d.rowUpper[i] = kInf;
                break;
            default:
                return CPXERR_BAD_SENSE;
        }
    }
    keepSpare(std::move(data_));
    data_ = std::move(d);
    result_ = SolveResult();
    return 0;
}

int CbcProblem::copyCtype(const char* xctype) {
    if (!xctype) return CPXERR_NULL_POINTER;
    std::vector<char> types(xctype, xctype + data_.ncols);
    for (char c : types)
        if (c != 'C' && c != 'B' && c != 'I') return CPXERR_BAD_CTYPE;
    data_.ctype = std::move(types);
    result_ = SolveResult();
    return 0;
}

int CbcProblem::copyMipStart(int cnt, const int* indices, const double* values) {
    if (cnt < 0 || cnt > data_.ncols) return CPXERR_COUNT_RANGE;
    if (cnt > 0 && (!indices || !values)) return CPXERR_NULL_POINTER;
    for (int i = 0; i < cnt; ++i) {
        if (indices[i] < 0 || indices[i] >= data_.ncols) return CPXERR_COL_INDEX_RANGE;
        if (std::isnan(values[i])) return CPXERR_NAN;
    }
    data_.startIndex.assign(indices, indices + cnt);
    data_.startValue.assign(values, values + cnt);
    return 0;
}

int CbcProblem::writeMps(const char* filename) const { return writeMpsFile(data_, filename); }

double CbcProblem::slack(int i) const {
    double ax = result_.activity[i];
    return data_.sense[i] == 'R' ? ax - data_.rhs[i] : data_.rhs[i] - ax;
}

int CbcProblem::optimize(const Environment& env) { return solveChecked(data_, env, result_); }

}  // namespace cpx

/*
 * Splits each ranged row into two one-sided rows, and tells whether a model has ranged rows or
 * rows that are multiples of one another. The split and both tests share the predicate ranged, so
 * hasRangedRows is true exactly when splitRangedRows changes the model. The split rebuilds the
 * column-wise matrix arrays; the parallel test instead transposes them into row lists, scales,
 * hashes and compares these.
 */
#include "cpx/ranged_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace cpx {

namespace {

// Equality rows, rows with an infinite end and rows whose ends cross are not ranged, so the split
// leaves them as they are.
bool ranged(const ModelData& d, int i) {
    return std::isfinite(d.rowLower[i]) && std::isfinite(d.rowUpper[i]) &&
           d.rowLower[i] < d.rowUpper[i];
}

}  // namespace

ModelData splitRangedRows(const ModelData& model) {
    // Index of the appended row that takes row i's lower end, or -1. With 3 rows of which 0 and 2
    // are ranged, it becomes {3, -1, 4} and rows ends at 5.
    std::vector<int> lowerRow(model.nrows, -1);
    int rows = model.nrows;
    for (int i = 0; i < model.nrows; ++i)
        if (ranged(model, i)) lowerRow[i] = rows++;
    if (rows == model.nrows) return model;

    constexpr double kInf = std::numeric_limits<double>::infinity();
    ModelData d = model;
    d.nrows = rows;
    d.sense.resize(rows, 'G');
    d.rhs.resize(rows, 0.0);
    d.rngval.resize(rows, 0.0);
    d.rowLower.resize(rows, -kInf);
    d.rowUpper.resize(rows, kInf);
    for (int i = 0; i < model.nrows; ++i) {
        const int g = lowerRow[i];
        if (g < 0) continue;
        // The copied rowUpper[i] already holds the upper end, and the resize gave row g an
        // infinite one.
        d.sense[i] = 'L';
        d.rhs[i] = model.rowUpper[i];
        d.rngval[i] = 0;
        d.rowLower[i] = -kInf;
        d.sense[g] = 'G';
        d.rhs[g] = model.rowLower[i];
        d.rowLower[g] = model.rowLower[i];
    }
    d.colStart.assign(1, 0);
    d.rowIndex.clear();
    d.value.clear();
    for (int j = 0; j < model.ncols; ++j) {
        const int begin = model.colStart[j], end = model.colStart[j + 1];
        for (int k = begin; k < end; ++k) {
            d.rowIndex.push_back(model.rowIndex[k]);
            d.value.push_back(model.value[k]);
        }
        // The copies follow the given entries; as their indices are larger and rise with the
        // originals, a column in ascending row order stays so: 0, 2 becomes 0, 2, 3, 4.
        for (int k = begin; k < end; ++k) {
            if (lowerRow[model.rowIndex[k]] < 0) continue;
            d.rowIndex.push_back(lowerRow[model.rowIndex[k]]);
            d.value.push_back(model.value[k]);
        }
        d.colStart.push_back(static_cast<int>(d.rowIndex.size()));
    }
    return d;
}

bool hasRangedRows(const ModelData& model) {
    for (int i = 0; i < model.nrows; ++i)
        if (ranged(model, i)) return true;
    return false;
}

bool hasRangedOrParallelRows(const ModelData& model) {
    if (hasRangedRows(model)) return true;
    // The rows, taken column by column, so each lists its columns in increasing order.
    const int m = model.nrows;
    // Counts go one place up so that the running sum yields starts: rows of 2, 0 and 3 entries
    // give {0, 2, 0, 3}, then {0, 2, 2, 5}.
    std::vector<int> rowStart(static_cast<size_t>(m) + 1, 0);
    for (int j = 0; j < model.ncols; ++j)
        for (int k = model.colStart[j]; k < model.colStart[j + 1]; ++k)
            ++rowStart[model.rowIndex[k] + 1];
    for (int i = 0; i < m; ++i) rowStart[i + 1] += rowStart[i];
    std::vector<int> column(rowStart[m]);
    std::vector<double> ratio(rowStart[m]);
    // Next free slot of each row; a copy, since rowStart is still needed to delimit the rows.
    std::vector<int> fill(rowStart.begin(), rowStart.end() - 1);
    for (int j = 0; j < model.ncols; ++j) {
        for (int k = model.colStart[j]; k < model.colStart[j + 1]; ++k) {
            const int at = fill[model.rowIndex[k]]++;
            column[at] = j;
            ratio[at] = model.value[k];
        }
    }
    // Each row divided by its first entry, so that rows equal up to a factor become equal;
    // rows are compared only when their hashes agree.
    std::vector<std::pair<uint64_t, int>> hashes;
    for (int i = 0; i < m; ++i) {
        // Two empty rows would otherwise count as parallel.
        if (rowStart[i] == rowStart[i + 1]) continue;
        // Taken before the loop, which overwrites this slot with 1. Rows (2, 4) and (-3, -6) both
        // become (1, 2).
        const double first = ratio[rowStart[i]];
        uint64_t h = 0;
        for (int k = rowStart[i]; k < rowStart[i + 1]; ++k) {
            ratio[k] /= first;
            const double v = ratio[k] == 0 ? 0.0 : ratio[k];  // -0 and 0 compare equal
            uint64_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            h = (h ^ static_cast<uint64_t>(column[k])) * 0x100000001b3ULL;
            h = (h ^ bits) * 0x100000001b3ULL;
        }
        hashes.emplace_back(h, i);
    }
    std::sort(hashes.begin(), hashes.end());
    // Different rows can share a hash, so the entries decide.
    auto same = [&](int a, int b) {
        const int n = rowStart[a + 1] - rowStart[a];
        if (n != rowStart[b + 1] - rowStart[b]) return false;
        for (int k = 0; k < n; ++k)
            if (column[rowStart[a] + k] != column[rowStart[b] + k] ||
                ratio[rowStart[a] + k] != ratio[rowStart[b] + k])
                return false;
        return true;
    };
    for (size_t a = 0; a < hashes.size(); ++a)
        for (size_t b = a + 1; b < hashes.size() && hashes[b].first == hashes[a].first; ++b)
            if (same(hashes[a].second, hashes[b].second)) return true;
    return false;
}

}  // namespace cpx

#include "cpx/ranged_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace cpx {

namespace {

bool ranged(const ModelData& d, int i) {
    return std::isfinite(d.rowLower[i]) && std::isfinite(d.rowUpper[i]) &&
           d.rowLower[i] < d.rowUpper[i];
}

}  // namespace

ModelData splitRangedRows(const ModelData& model) {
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
    std::vector<std::vector<std::pair<int, double>>> rows(model.nrows);
    for (int j = 0; j < model.ncols; ++j)
        for (int k = model.colStart[j]; k < model.colStart[j + 1]; ++k)
            rows[model.rowIndex[k]].emplace_back(j, model.value[k]);
    // Each row divided by its first entry, so that rows equal up to a factor become equal.
    std::set<std::vector<std::pair<int, double>>> seen;
    for (auto& row : rows) {
        if (row.empty()) continue;
        std::sort(row.begin(), row.end());
        const double first = row.front().second;
        for (auto& entry : row) entry.second /= first;
        if (!seen.insert(row).second) return true;
    }
    return false;
}

}  // namespace cpx

// Identical columns merged into one before CBC sees the model. CoinPresolve's duplicate-column
// step, which runs in CLP's presolve and again in CBC's preprocessing, takes time in the square
// of the number of identical columns on a row (a one-row LP with 10^5 of them: 1.5 s, 2*10^5:
// 6.8 s, 2*10^6: minutes). Merged here, in one pass, it finds none.
#ifndef CPX_DUPLICATE_COLUMNS_H
#define CPX_DUPLICATE_COLUMNS_H

#include <vector>

#include "cpx/model_data.h"

namespace cpx {

// Columns of one type (continuous or integer) with the same cost and the same entries form a
// group; the group becomes one column whose bounds are the sums of the members' (an integer
// member's rounded inward first). Any value of that column splits back into member values
// within their bounds, integral for integer groups, so the two models have the same points.
struct MergedModel {
    // One column per group, in the order of each group's first member; left empty when no
    // group has two members, as the model itself is then the merged one.
    ModelData data;
    std::vector<int> groupOf;  // the merged column of each original column; empty unchanged
    bool changed = false;      // some group has two members or more
};

MergedModel mergeDuplicateColumns(const ModelData& model);

// The original columns' values for x, a point of merged.data: each member starts at its
// bound nearest zero and the members take up the rest of the group's value in order.
std::vector<double> splitMergedPoint(const ModelData& model, const MergedModel& merged,
                                     const std::vector<double>& x);

}  // namespace cpx

#endif

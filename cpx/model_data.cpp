/*
 * Narrows a binary column's bounds to [0, 1] as they are read, leaving lb and ub unchanged.
 */
#include "cpx/model_data.h"

#include <algorithm>

namespace cpx {

double ModelData::colLower(int j) const {
    if (!ctype.empty() && ctype[j] == 'B') return std::max(lb[j], 0.0);
    return lb[j];
}

double ModelData::colUpper(int j) const {
    if (!ctype.empty() && ctype[j] == 'B') return std::min(ub[j], 1.0);
    return ub[j];
}

}  // namespace cpx

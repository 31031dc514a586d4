// Ranged rows handed to CBC as two one-sided rows. CBC's cut generators mishandle a row with
// two finite ends: on small models they cut off the optimum at the root and CBC then reports
// a worse point as optimal. The pair has exactly the row's feasible set.
#ifndef CPX_RANGED_ROWS_H
#define CPX_RANGED_ROWS_H

#include "cpx/model_data.h"

namespace cpx {

// The model with each row whose ends are finite and apart kept as its upper end (an L row)
// and its lower end appended as a G row with the same entries, after the given rows. Results
// are recomputed from the given model, so slacks and activities refer to its rows only.
ModelData splitRangedRows(const ModelData& model);

// Some row has two finite ends apart (splitRangedRows has work to do).
bool hasRangedRows(const ModelData& model);

// Some row has two finite ends apart, or two rows have the same entries up to a factor.
// CBC's preprocessing merges such a pair into one ranged row, and CBC's probing and two-step
// MIR cuts (CglProbing, CglTwomir) cut off the optimum on ranged rows.
bool hasRangedOrParallelRows(const ModelData& model);

}  // namespace cpx

#endif

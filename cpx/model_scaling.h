// Power-of-two scaling of badly scaled rows and objectives before CBC sees them. The factors
// are exact, so nothing is lost; results are recomputed from the unscaled model.
#ifndef CPX_MODEL_SCALING_H
#define CPX_MODEL_SCALING_H

#include <vector>

#include "cpx/model_data.h"

namespace cpx {

struct ScaledModel {
    ModelData data;
    double objectiveFactor = 1;  // CBC's objective = objectiveFactor * the model's
    bool changed = false;
};

// Rows and the objective whose largest magnitude lies outside [2^-30, 2^30] are brought into
// it; the rest stay as they are, since any change of what CBC sees changes its search.
ScaledModel scaleForCbc(const ModelData& model);

// The factors scaleForCbc applies, found without copying the model.
struct CbcScaling {
    double objectiveFactor = 1;
    std::vector<double> rowFactor;  // one per row; empty when every row is in range
    bool changed() const { return objectiveFactor != 1 || !rowFactor.empty(); }
};
CbcScaling scalingForCbc(const ModelData& model);
void applyScaling(ModelData& model, const CbcScaling& scaling);

}  // namespace cpx

#endif

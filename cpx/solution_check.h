// Checks a point against the model as the user gave it, before the layer reports it.
#ifndef CPX_SOLUTION_CHECK_H
#define CPX_SOLUTION_CHECK_H

#include <string>
#include <vector>

#include "cpx/model_data.h"

namespace cpx {

// a*x of every row, and c'x, from the model's own data.
std::vector<double> rowActivities(const ModelData& model, const std::vector<double>& x);
double objectiveValue(const ModelData& model, const std::vector<double>& x);

// Empty when x keeps every bound and row within the feasibility tolerance (relative to the
// magnitudes involved) and every integer column within the integrality tolerance; otherwise
// what the first fault is, in words.
std::string pointFault(const ModelData& model, const std::vector<double>& x,
                       const std::vector<double>& activity, double feasibility, double integrality);

}  // namespace cpx

#endif

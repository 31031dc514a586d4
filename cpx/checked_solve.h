// The solve behind CPXmipopt: CBC runs in its worker on the model as CBC is to see it, each
// point it gives is checked against the model as given, and a second run with CBC's
// preprocessing switched decides where the first is in doubt.
#ifndef CPX_CHECKED_SOLVE_H
#define CPX_CHECKED_SOLVE_H

#include "cpx/environment.h"
#include "cpx/model_data.h"

namespace cpx {

// 0 with result filled in, or CPXERR_SOLVER_FAILED when every run crashed.
int solveChecked(const ModelData& model, const Environment& env, SolveResult& result);

}  // namespace cpx

#endif

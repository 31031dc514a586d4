// The solver run: solves a complete MilpProblem through the CPX-style solver layer and writes
// the results into the problem's output members.
#ifndef MILP_SOLVE_MILP_H
#define MILP_SOLVE_MILP_H

#include <cstdint>

#include "milp/milp_problem.h"
#include "milp/text_sink.h"

namespace korvane {

// Returns 0 when the call counts as a success, 1 when the caller is to raise
// "There were errors.". All text goes to console. A nonzero *stop (when given) ends the
// optimisation early with an abort status.
int32_t solveMilp(const MilpProblem& problem, TextSink& console,
                  const volatile int* stop = nullptr);

}  // namespace korvane

#endif

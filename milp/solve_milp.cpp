#include "milp/solve_milp.h"

namespace korvane {

// Placeholder until the solver layer lands: never let a call look solved.
int32_t solveMilp(const MilpProblem&, TextSink& console) {
    console.write("No solver is available in this build.\n");
    return 1;
}

}  // namespace korvane

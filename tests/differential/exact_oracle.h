// The true outcome of a small mixed-integer program, found without any MILP solver: every
// assignment of the integer columns is tried, and the LP left in the continuous columns is
// solved in rational arithmetic (GLPK's exact simplex), or evaluated directly when there is
// none.
#ifndef TESTS_DIFFERENTIAL_EXACT_ORACLE_H
#define TESTS_DIFFERENTIAL_EXACT_ORACLE_H

#include <string>
#include <vector>

#include "tests/differential/random_milp.h"

namespace differential {

enum class Outcome { Optimal, Infeasible, Unbounded, Unknown };

struct Truth {
    Outcome outcome = Outcome::Unknown;
    double objective = 0;   // z*, when optimal
    std::vector<double> x;  // a point reaching z* (rounded to doubles), when optimal
    long assignments = 0;   // integer assignments tried
    long lpSolves = 0;
    std::string failure;  // why the outcome is Unknown
};

// Needs finite domains for the integer columns (the generator makes no others).
Truth solveExactly(const Milp& model);

const char* outcomeName(Outcome outcome);

}  // namespace differential

#endif

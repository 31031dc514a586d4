// korvane's answers judged against the exact outcome, and runs over many seeded models.
#ifndef TESTS_DIFFERENTIAL_DIFFERENTIAL_H
#define TESTS_DIFFERENTIAL_DIFFERENTIAL_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/differential/exact_oracle.h"
#include "tests/differential/korvane_runner.h"
#include "tests/differential/random_milp.h"

namespace differential {

enum class Fault {
    WrongStatus,     // the status names another outcome
    WrongObjective,  // 101/102 with an objective off z*
    InfeasibleX,     // 101/102 with x outside bounds, rows or integrality
    ObjvalNotCx,     // objval differs from C'x
    BadOutputs,      // outputs of the wrong size, or written for a status other than 101/102
    HostError,       // the call ended with a host error
    HostMemory,      // host memory or arrays not given back, or inputs written
    Crash,           // the process died in the call
    Hang,            // no answer in time
    OracleFailed,    // the exact solution could not be found
};
constexpr int kFaultCount = 10;
const char* faultName(Fault fault);

struct Finding {
    Fault fault;
    std::string what;
};

struct Judgement {
    std::vector<Finding> findings;
    bool tolerated119 = false;  // 119 for an infeasible or unbounded model
    // The objective was refused, its span of costs named, and the span is beyond what double
    // precision weighs (more than 1e12 between the largest and smallest nonzero cost).
    bool refusedScale = false;
};

Judgement judge(const Milp& model, const Truth& truth, const KorvaneAnswer& answer);

enum class Variant { Default, PresolveOff, Scaled };
const char* variantName(Variant variant);
bool parseVariant(const std::string& name, Variant& variant);
std::vector<IntParam> variantOptions(Variant variant);
Milp variantModel(Variant variant, uint64_t seed, uint64_t index);

struct Summary {
    long models = 0;
    long byOutcome[4] = {};          // indexed by Outcome
    long byFault[kFaultCount] = {};  // models with at least one finding of the kind
    long tolerated119 = 0;
    long refusedScale = 0;
    long failing = 0;  // models with any finding
    void add(const Truth& truth, const Judgement& judgement);
    std::string table(const std::string& title) const;
};

struct Failure {
    uint64_t index;
    std::string report;  // the findings and the call that reproduces them
};

struct RunResult {
    Summary summary;
    std::vector<Failure> failures;  // the first ones, up to the number asked for
};

// Models first .. first + count - 1 of the seed's sequence for the variant.
RunResult runModels(Variant variant, uint64_t seed, uint64_t first, uint64_t count,
                    size_t failuresKept, int secondsPerModel);
// The given models (a table of hand-made ones), numbered from 0.
RunResult runGivenModels(const std::vector<Milp>& models, Variant variant, size_t failuresKept,
                         int secondsPerModel);

}  // namespace differential

#endif

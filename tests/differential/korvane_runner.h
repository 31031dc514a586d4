// korvane called through its entry point on the in-process test host, in child processes: a
// model on which the solver takes the process down (or never returns) costs only that model.
#ifndef TESTS_DIFFERENTIAL_KORVANE_RUNNER_H
#define TESTS_DIFFERENTIAL_KORVANE_RUNNER_H

#include <string>
#include <vector>

#include "tests/differential/random_milp.h"

namespace differential {

struct KorvaneAnswer {
    enum class End { Returned, HostError, Crashed, TimedOut };
    End end = End::Crashed;
    std::string detail;  // the host error's text, or how the process ended
    double status = 0, objval = 0, iter = 0;
    std::vector<double> x, slack;
    bool clean = false;  // host memory and arrays all given back, inputs untouched
};

// In this process.
KorvaneAnswer callKorvane(const Milp& model, const std::vector<IntParam>& options);

// One answer per model, in order. Models run one after another in a child process; when the
// child dies or a model takes longer than secondsPerModel, that model is marked and the rest
// go on in a fresh child.
std::vector<KorvaneAnswer> callKorvaneInChildren(const std::vector<Milp>& models,
                                                 const std::vector<IntParam>& options,
                                                 int secondsPerModel);

}  // namespace differential

#endif

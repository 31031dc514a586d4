// One solver environment: parameter values and where the screen output goes.
#ifndef CPX_ENVIRONMENT_H
#define CPX_ENVIRONMENT_H

#include <string>

#include "cpx/solver_params.h"

namespace cpx {

using LogFunction = void (*)(void* handle, const char* line);

struct Environment {
    ParamValues params;
    LogFunction logFunction = nullptr;
    void* logHandle = nullptr;
    // A nonzero value here stops a running optimisation (CPXsetterminate).
    const volatile int* terminate = nullptr;
};

// The layer's own lines (faults, refusals, what it does about a suspect answer) go to the log
// function, or to standard output without one, whatever the screen indicator says.
void say(const Environment& env, const std::string& line);

}  // namespace cpx

#endif

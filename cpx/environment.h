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
    // A stop through `terminate` ends the search and keeps its best point
    // (CPXsetterminatekeeps).
    bool stopKeepsIncumbent = false;
    // The search's progress in the model's own sense and units (CPXsetprogressfunction).
    void (*progressFunction)(void* handle, double nodes, double incumbent, double bound,
                             double seconds) = nullptr;
    void* progressHandle = nullptr;
};

// The layer's own lines (faults, refusals, what it does about a suspect answer) go to the log
// function, or to standard output without one, whatever the screen indicator says.
void say(const Environment& env, const std::string& line);

}  // namespace cpx

#endif

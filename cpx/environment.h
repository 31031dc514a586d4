// One solver environment: parameter values and where the screen output goes.
#ifndef CPX_ENVIRONMENT_H
#define CPX_ENVIRONMENT_H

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

}  // namespace cpx

#endif

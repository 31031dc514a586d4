// Texts for the layer's error codes.
#ifndef CPX_ERROR_TEXT_H
#define CPX_ERROR_TEXT_H

#include <string>

#include "cpx/solver_params.h"

namespace cpx {

// Null for a code the layer does not know.
const char* errorText(int code);

// The text for code when setting parameter paramNumber to value was refused: errorText(code)
// followed by the parameter's name and what it takes. type is the set operation's.
std::string paramRefusalText(int code, int paramNumber, ParamType type, double value);

}  // namespace cpx

#endif

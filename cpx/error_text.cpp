/*
 * Turns error codes into sentences for the user. errorText() maps a code to a fixed text, and
 * paramRefusalText() starts from that text and adds one sentence on the parameter. That sentence
 * covers the first case that applies: an unknown number, a type mismatch, or else the range.
 * Nothing is kept between calls.
 */
#include "cpx/error_text.h"

#include <cmath>
#include <string>

#include "cpx/cpx_api.h"
#include "cpx/number_text.h"

namespace cpx {

namespace {

// The shortest text that reads back as v: 2147483647 stays whole, 1e-09 stays short.
std::string number(double v) { return std::isnan(v) ? "NaN" : shortestText(v); }

const char* typeName(ParamType type) { return type == ParamType::Int ? "int" : "double"; }

}  // namespace

// The texts are string literals, so the pointer stays valid and the caller must not free it.
const char* errorText(int code) {
    switch (code) {
        case CPXERR_NO_MEMORY:
            return "Out of memory.";
        case CPXERR_NO_ENVIRONMENT:
            return "No environment exists.";
        case CPXERR_BAD_ARGUMENT:
            return "Invalid argument.";
        case CPXERR_NULL_POINTER:
            return "Null pointer for required data.";
        case CPXERR_NO_PROBLEM:
            return "No problem exists.";
        case CPXERR_BAD_PARAM_NUM:
            return "Bad parameter number.";
        case CPXERR_PARAM_TOO_SMALL:
            return "Parameter value too small.";
        case CPXERR_PARAM_TOO_BIG:
            return "Parameter value too big.";
        case CPXERR_INDEX_RANGE:
            return "Index is outside range of valid values.";
        case CPXERR_COL_INDEX_RANGE:
            return "Column index out of range.";
        case CPXERR_ROW_INDEX_RANGE:
            return "Row index out of range.";
        case CPXERR_BAD_SENSE:
            return "Invalid sense.";
        case CPXERR_NO_SOLN:
            return "No solution exists.";
        case CPXERR_DUP_ENTRY:
            return "Duplicate entry.";
        case CPXERR_NAN:
            return "Invalid number (not a number).";
        case CPXERR_COUNT_RANGE:
            return "Count is outside range of valid values.";
        case CPXERR_FAIL_OPEN_WRITE:
            return "Could not open file for writing.";
        case CPXERR_BAD_FILETYPE:
            return "Invalid file type.";
        case CPXERR_BAD_CTYPE:
            return "Invalid column type.";
        case CPXERR_SOLVER_FAILED:
            return "The solver process failed without a result.";
        default:
            return nullptr;
    }
}

std::string paramRefusalText(int code, int paramNumber, ParamType type, double value) {
    const char* general = errorText(code);
    // errorText() gives null for an unknown code, and a std::string must not be built from null.
    std::string text = general ? general : "Unknown error code.";
    const std::string id = std::to_string(paramNumber);
    const ParamInfo* info = findParam(paramNumber);
    // Without an entry there is no name, type or range to read, so this must come before info is
    // used.
    if (!info) return text + " No parameter has the number " + id + ".";
    const std::string named = id + " (" + info->name + ")";
    // A double parameter set as an int ends in "is a double parameter, not an int one."; the value
    // is left out.
    if (info->type != type)
        return text + " " + named + " is a " + typeName(info->type) + " parameter, not " +
               (type == ParamType::Int ? "an int" : "a double") + " one.";
    // With limits 0 and 1, a value of 2 gives "takes 0 to 1, not 2."
    return text + " " + named + " takes " + number(info->minValue) + " to " +
           number(info->maxValue) + ", not " + number(value) + ".";
}

}  // namespace cpx

#include "cpx/error_text.h"

#include "cpx/cpx_api.h"

namespace cpx {

const char* errorText(int code) {
    switch (code) {
    case CPXERR_NO_MEMORY: return "Out of memory.";
    case CPXERR_NO_ENVIRONMENT: return "No environment exists.";
    case CPXERR_BAD_ARGUMENT: return "Invalid argument.";
    case CPXERR_NULL_POINTER: return "Null pointer for required data.";
    case CPXERR_NO_PROBLEM: return "No problem exists.";
    case CPXERR_BAD_PARAM_NUM: return "Bad parameter number.";
    case CPXERR_PARAM_TOO_SMALL: return "Parameter value too small.";
    case CPXERR_PARAM_TOO_BIG: return "Parameter value too big.";
    case CPXERR_INDEX_RANGE: return "Index is outside range of valid values.";
    case CPXERR_COL_INDEX_RANGE: return "Column index out of range.";
    case CPXERR_ROW_INDEX_RANGE: return "Row index out of range.";
    case CPXERR_BAD_SENSE: return "Invalid sense.";
    case CPXERR_NO_SOLN: return "No solution exists.";
    case CPXERR_DUP_ENTRY: return "Duplicate entry.";
    case CPXERR_NAN: return "Invalid number (not a number).";
    case CPXERR_COUNT_RANGE: return "Count is outside range of valid values.";
    case CPXERR_FAIL_OPEN_WRITE: return "Could not open file for writing.";
    case CPXERR_BAD_FILETYPE: return "Invalid file type.";
    case CPXERR_BAD_CTYPE: return "Invalid column type.";
    case CPXERR_SOLVER_FAILED: return "The solver process failed without a result.";
    default: return nullptr;
    }
}

}  // namespace cpx

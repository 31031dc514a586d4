// Writes a model as an MPS file that CBC and GLPK read back as the same model.
#ifndef CPX_MPS_WRITER_H
#define CPX_MPS_WRITER_H

#include "cpx/cbc_problem.h"

namespace cpx {

// 0, or CPXERR_FAIL_OPEN_WRITE with errno saying why when the file cannot be written. The
// file appears only when it is complete: a failed write leaves nothing under its name (and an
// older file of that name as it was).
int writeMpsFile(const ModelData& model, const char* filename);

}  // namespace cpx

#endif

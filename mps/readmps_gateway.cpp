// readmps: [args, objconst] = readmps(filename)
//
// args is the 1-by-9 cell {PTYPE, C, A, B, CTYPE, LB, UB, RANGEVAR, VARTYPE} of the model in
// the file, so that [x, f] = korvane(args{:}) solves it; objconst is the objective's constant
// term, which korvane's arguments cannot carry (the model's objective is f + objconst).
//
// Error identifiers: readmps:nargin, readmps:nargout, readmps:fileName (the input is no usable
// name), readmps:readFailed (the file cannot be read or is refused), readmps:interrupted
// (Ctrl-C while the file was read), readmps:outOfMemory. The host puts "readmps: " in front of
// every error's text.
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "host/host_api.h"
#include "host/host_arrays.h"
#include "host/host_interrupt.h"
#include "mps/mps_model.h"

namespace {

using host::fail;

mxArray* column(const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(static_cast<mwSize>(v.size()), 1, mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
}

mxArray* charColumn(const std::string& s) {
    const mwSize dims[2] = {static_cast<mwSize>(s.size()), 1};
    mxArray* a = mxCreateCharArray(2, dims);
    if (!s.empty()) std::memcpy(mxGetData(a), s.data(), s.size());
    return a;
}

mxArray* sparseMatrix(const mps::MpsModel& m) {
    const mwSize nnz = static_cast<mwSize>(m.value.size());
    mxArray* a = mxCreateSparse(m.nrows, m.ncols, nnz, mxREAL);
    mwIndex* jc = mxGetJc(a);
    for (int64_t j = 0; j <= m.ncols; ++j) jc[j] = m.colStart[static_cast<size_t>(j)];
    if (nnz > 0) {
        std::memcpy(mxGetIr(a), m.rowIndex.data(), m.rowIndex.size() * sizeof(mwIndex));
        std::memcpy(mxGetPr(a), m.value.data(), m.value.size() * sizeof(double));
    }
    return a;
}

// The file name from the one input; a name that cannot be used ends the call.
std::string fileNameArgument(const mxArray* arg) {
    if (!mxIsChar(arg) || mxGetNumberOfDimensions(arg) != 2 ||
        (mxGetM(arg) != 1 && !mxIsEmpty(arg)))
        fail("readmps:fileName", "the file name must be a character row");
    const size_t len = mxGetNumberOfElements(arg);
    if (len == 0) fail("readmps:fileName", "the file name is empty");
    std::string name;
    if (!host::text(arg, name)) fail("readmps:fileName", "could not convert the file name");
    if (name.size() != len) fail("readmps:fileName", "the file name contains a NUL character");
    return name;
}

// The reader's faults, its C++ exceptions included, become the call's error; the host's error
// is raised outside the catch, which would swallow it (host_api.h).
void readModel(const std::string& name, mps::MpsModel& model) {
    const char* id = nullptr;
    std::string error;
    mps::ReadControl control;
    control.stop = host::interruptFlag();
    try {
        if (!mps::readMpsModel(name, model, error, control))
            id = *control.stop != 0 ? "readmps:interrupted" : "readmps:readFailed";
    } catch (const std::bad_alloc&) {
        id = "readmps:outOfMemory";
        error = "out of memory";
    } catch (const std::exception& e) {
        id = "readmps:readFailed";
        error = e.what();
    }
    if (id) fail(id, error);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs != 1) fail("readmps:nargin", "one input expected: the model file's name");
    if (nlhs > 2)
        fail("readmps:nargout",
             "at most two outputs: the argument cell and the objective constant");
    mps::MpsModel model;
    readModel(fileNameArgument(prhs[0]), model);

    mxArray* args = mxCreateCellMatrix(1, 9);
    mxSetCell(args, 0, mxCreateDoubleScalar(model.sense));
    mxSetCell(args, 1, column(model.c));
    mxSetCell(args, 2, sparseMatrix(model));
    mxSetCell(args, 3, column(model.b));
    mxSetCell(args, 4, charColumn(model.ctype));
    mxSetCell(args, 5, column(model.lb));
    mxSetCell(args, 6, column(model.ub));
    mxSetCell(args, 7, column(model.rangevar));
    mxSetCell(args, 8, charColumn(model.vartype));
    plhs[0] = args;
    if (nlhs > 1) plhs[1] = mxCreateDoubleScalar(model.objectiveConstant);
}

// readmps: [args, objconst] = readmps(filename)
//
// args is the 1-by-9 cell {PTYPE, C, A, B, CTYPE, LB, UB, RANGEVAR, VARTYPE} of the model in
// the file, so that [x, f] = korvane(args{:}) solves it; objconst is the objective's constant
// term, which korvane's arguments cannot carry (the model's objective is f + objconst).
//
// Error identifiers: readmps:nargin, readmps:nargout, readmps:fileName (the input is no usable
// name), readmps:readFailed (the file cannot be read or is refused), readmps:interrupted
// (Ctrl-C while the file was read), readmps:outOfMemory.
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "host/host_api.h"
#include "host/host_interrupt.h"
#include "mps/mps_model.h"

namespace {

// The identifier and text of a failed call, kept here so that nothing with a destructor is
// alive when mexErrMsgIdAndTxt ends the call. The host puts "readmps: " in front of the text.
struct GatewayState {
    const char* id;
    char error[1024];
};
GatewayState gateway;

void setError(const char* id, const std::string& text) {
    gateway.id = id;
    std::strncpy(gateway.error, text.c_str(), sizeof gateway.error - 1);
    gateway.error[sizeof gateway.error - 1] = '\0';
}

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

// The file name from the one input, or false with the reason set.
bool fileNameArgument(const mxArray* arg, std::string& name) {
    if (!mxIsChar(arg) || mxGetNumberOfDimensions(arg) != 2 ||
        (mxGetM(arg) != 1 && !mxIsEmpty(arg))) {
        setError("readmps:fileName", "the file name must be a character row");
        return false;
    }
    const size_t len = mxGetNumberOfElements(arg);
    if (len == 0) {
        setError("readmps:fileName", "the file name is empty");
        return false;
    }
    std::vector<char> buf(len + 1);
    if (mxGetString(arg, buf.data(), static_cast<mwSize>(buf.size())) != 0) {
        setError("readmps:fileName", "could not convert the file name");
        return false;
    }
    if (std::strlen(buf.data()) != len) {
        setError("readmps:fileName", "the file name contains a NUL character");
        return false;
    }
    name.assign(buf.data(), len);
    return true;
}

// Reads the model and fills the outputs; false with the reason set when the call must end.
bool run(int nlhs, mxArray* plhs[], const mxArray* input) {
    std::string name;
    if (!fileNameArgument(input, name)) return false;
    mps::MpsModel model;
    std::string error;
    mps::ReadControl control;
    control.stop = host::interruptFlag();
    if (!mps::readMpsModel(name, model, error, control)) {
        setError(*control.stop != 0 ? "readmps:interrupted" : "readmps:readFailed", error);
        return false;
    }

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
    return true;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    setError("", "");
    bool ok = false;
    if (nrhs != 1) {
        setError("readmps:nargin", "one input expected: the model file's name");
    } else if (nlhs > 2) {
        setError("readmps:nargout",
                 "at most two outputs: the argument cell and the objective constant");
    } else {
        try {
            ok = run(nlhs, plhs, prhs[0]);
        } catch (const std::bad_alloc&) {
            setError("readmps:outOfMemory", "out of memory");
        } catch (const std::exception& e) {
            setError("readmps:readFailed", e.what());
        }
    }
    if (!ok) mexErrMsgIdAndTxt(gateway.id, "%s", gateway.error);
}

// A plug-in that shows how the real host's error call ends a call, which every gateway and the
// test host rely on (host/host_api.h). probe(0) catches the error as a std::exception and
// returns {what(), whether it is a std::runtime_error}; probe(1) lets it end the call with an
// object alive; probe(2) tells whether that object's destructor ran.
#include <exception>
#include <stdexcept>

#include "host/host_api.h"

namespace {

bool destructorRan = false;

struct Witness {
    ~Witness() { destructorRan = true; }
};

}  // namespace

extern "C" void mexFunction(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const int mode = nrhs > 0 ? static_cast<int>(mxGetScalar(prhs[0])) : 0;
    if (mode == 0) {
        try {
            mexErrMsgIdAndTxt("probe:caught", "stopped %d", 7);
        } catch (const std::exception& e) {
            plhs[0] = mxCreateCellMatrix(1, 2);
            mxSetCell(plhs[0], 0, mxCreateString(e.what()));
            const bool runtime = dynamic_cast<const std::runtime_error*>(&e) != nullptr;
            mxSetCell(plhs[0], 1, mxCreateDoubleScalar(runtime ? 1 : 0));
        }
        return;
    }
    if (mode == 1) {
        destructorRan = false;
        Witness alive;
        mexErrMsgIdAndTxt("probe:unwound", "%s", "ended");
    }
    plhs[0] = mxCreateDoubleScalar(destructorRan ? 1 : 0);
}

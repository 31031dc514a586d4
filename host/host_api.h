// The host's plug-in interface as our plug-ins use it: array queries and creation, host memory,
// console text, warnings and call-ending errors.
//
// These declarations are ours, written to the calling convention of the MEX interface as GNU
// Octave 7 provides it (64-bit sizes and sparse indices, separate real and imaginary parts).
// The same object code links either against the real host's libraries (the .mex plug-ins) or
// against the in-process test host under tests/testhost. MATLAB's mex command defines
// MATLAB_MEX_FILE; there MATLAB's own mex.h declares the interface, since MATLAB maps several
// of these names to versioned symbols of its libraries. USE_HOST_MEX_H asks for the host's
// mex.h in Octave too, which shows that the plug-ins compile against a host's declarations.
#ifndef HOST_HOST_API_H
#define HOST_HOST_API_H

#include <cstddef>
#include <cstdint>

#if defined(MATLAB_MEX_FILE) || defined(USE_HOST_MEX_H)
#include "mex.h"

extern "C" {
typedef void (*MexEntry)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
}
#else
extern "C" {

struct mxArray_tag;
typedef struct mxArray_tag mxArray;

typedef int64_t mwSize;
typedef int64_t mwIndex;

typedef enum {
    mxUNKNOWN_CLASS = 0,
    mxCELL_CLASS,
    mxSTRUCT_CLASS,
    mxLOGICAL_CLASS,
    mxCHAR_CLASS,
    mxVOID_CLASS,
    mxDOUBLE_CLASS,
    mxSINGLE_CLASS,
    mxINT8_CLASS,
    mxUINT8_CLASS,
    mxINT16_CLASS,
    mxUINT16_CLASS,
    mxINT32_CLASS,
    mxUINT32_CLASS,
    mxINT64_CLASS,
    mxUINT64_CLASS,
    mxFUNCTION_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

// The entry point every plug-in exports.
typedef void (*MexEntry)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

// Shape and class queries.
size_t mxGetM(const mxArray* a);
size_t mxGetN(const mxArray* a);  // product of all dimensions after the first
mwSize mxGetNumberOfDimensions(const mxArray* a);
const mwSize* mxGetDimensions(const mxArray* a);
size_t mxGetNumberOfElements(const mxArray* a);
mxClassID mxGetClassID(const mxArray* a);
bool mxIsNumeric(const mxArray* a);
bool mxIsComplex(const mxArray* a);
bool mxIsChar(const mxArray* a);
bool mxIsStruct(const mxArray* a);
bool mxIsEmpty(const mxArray* a);
bool mxIsSparse(const mxArray* a);
bool mxIsDouble(const mxArray* a);
bool mxIsCell(const mxArray* a);
bool mxIsLogical(const mxArray* a);
bool mxIsClass(const mxArray* a, const char* name);

// Data access. Dense data is column-major; sparse values sit in mxGetPr, row indices in
// mxGetIr and column starts (n + 1 of them) in mxGetJc.
double* mxGetPr(const mxArray* a);
double* mxGetPi(const mxArray* a);  // imaginary part of a complex double array
void* mxGetData(const mxArray* a);
mwIndex* mxGetIr(const mxArray* a);
mwIndex* mxGetJc(const mxArray* a);
double mxGetScalar(const mxArray* a);
int mxGetString(const mxArray* a, char* buf, mwSize buflen);  // nonzero on failure or truncation
mxArray* mxGetField(const mxArray* a, mwIndex index, const char* name);
int mxGetNumberOfFields(const mxArray* a);
const char* mxGetFieldNameByNumber(const mxArray* a, int n);
double mxGetInf(void);
double mxGetNaN(void);

// Host memory (zero-filled); the host reclaims what a call still holds when it ends.
void* mxCalloc(size_t n, size_t size);
void mxFree(void* p);

// Array creation and destruction.
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity);
mxArray* mxCreateDoubleScalar(double value);
mxArray* mxCreateString(const char* text);                    // 1-by-len char row
mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims);  // data is char (mxGetData)
mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity complexity);
mxArray* mxCreateCellMatrix(mwSize m, mwSize n);
void mxSetCell(mxArray* cell, mwIndex index, mxArray* value);  // the cell takes ownership
mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** fieldnames);
void mxSetField(mxArray* s, mwIndex index, const char* name, mxArray* value);  // takes ownership
void mxDestroyArray(mxArray* a);

// Console and messages. The IdAndTxt forms take a printf-style format and give the message an
// identifier ("korvane:PTYPE"): Octave's err.identifier, and what warning('off', id) silences.
// Octave puts the plug-in's name and ": " before the text of every error and of an identified
// warning (not of a mexWarnMsgTxt warning); host::warning (host_warning.h) keeps a warning's
// text as given.
//
// How an error ends the call, which every gateway relies on: mexErrMsgTxt and
// mexErrMsgIdAndTxt never return; they throw. Octave 7 throws octave::execution_exception, a
// std::runtime_error whose what() is "name: text", and the plug-in's frames unwind to the host,
// running their destructors. So
// - what a gateway holds (host blocks, arrays beyond the output list, heap tables) belongs to
//   an owner whose destructor lets it go (host::HostBlock, host::OutputList, unique_ptr), never
//   to code after the error call;
// - no gateway catches std::exception (or ...) around code that may raise a host error: the
//   catch would swallow the error and the call would go on as if it had succeeded.
// The test host throws a std::runtime_error in the same way and reports a swallowed error.
int mexPrintf(const char* format, ...);
void mexWarnMsgTxt(const char* text);
[[noreturn]] void mexErrMsgTxt(const char* text);
void mexWarnMsgIdAndTxt(const char* id, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Calls the host's function `name` (0 on success).
int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name);
[[noreturn]] void mexErrMsgIdAndTxt(const char* id, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Called when the host unloads the plug-in.
int mexAtExit(void (*fn)(void));
}
#endif  // host mex.h

#endif

#include "host/host_arrays.h"

#include <cstring>

namespace host {

namespace {

bool hasNumericData(const mxArray* a) {
    if (mxIsSparse(a)) return mxIsDouble(a) && mxGetPr(a) && mxGetJc(a) && mxGetIr(a);
    if (mxIsDouble(a)) return mxGetPr(a) != nullptr;
    return mxGetData(a) != nullptr;
}

template <class T>
void widen(const void* data, size_t count, double* out) {
    const T* in = static_cast<const T*>(data);
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<double>(in[i]);
}

// Converts the first count elements of a dense numeric array.
void denseToDoubles(const mxArray* a, size_t count, double* out) {
    const void* data = mxGetData(a);
    switch (mxGetClassID(a)) {
        case mxDOUBLE_CLASS: std::memcpy(out, data, count * sizeof(double)); break;
        case mxSINGLE_CLASS: widen<float>(data, count, out); break;
        case mxINT8_CLASS: widen<int8_t>(data, count, out); break;
        case mxUINT8_CLASS: widen<uint8_t>(data, count, out); break;
        case mxINT16_CLASS: widen<int16_t>(data, count, out); break;
        case mxUINT16_CLASS: widen<uint16_t>(data, count, out); break;
        case mxINT32_CLASS: widen<int32_t>(data, count, out); break;
        case mxUINT32_CLASS: widen<uint32_t>(data, count, out); break;
        case mxINT64_CLASS: widen<int64_t>(data, count, out); break;
        case mxUINT64_CLASS: widen<uint64_t>(data, count, out); break;
        default: break;  // not numeric: isRealNumeric refused it
    }
}

}  // namespace

bool isRealNumeric(const mxArray* a) {
    return a && mxIsNumeric(a) && mxGetNumberOfDimensions(a) <= 2 && !mxIsComplex(a) &&
           hasNumericData(a);
}

bool isCharMatrix(const mxArray* a) {
    return a && mxIsChar(a) && mxGetNumberOfDimensions(a) <= 2 && !mxIsComplex(a);
}

const double* realValues(const mxArray* a, HostBlock& own) {
    if (mxIsDouble(a) && !mxIsSparse(a)) return mxGetPr(a);
    const size_t m = mxGetM(a), n = mxGetN(a);
    const size_t count = m * n;
    double* out = own.take<double>(count);
    if (!out) return nullptr;
    if (!mxIsSparse(a)) {
        denseToDoubles(a, count, out);
        return out;
    }
    const mwIndex* jc = mxGetJc(a);
    const mwIndex* ir = mxGetIr(a);
    const double* pr = mxGetPr(a);
    for (size_t j = 0; j < n; ++j)
        for (mwIndex p = jc[j]; p < jc[j + 1]; ++p)
            out[static_cast<size_t>(ir[p]) + j * m] = pr[p];
    return out;
}

double realScalar(const mxArray* a) {
    if (!mxIsSparse(a)) {
        double v = 0;
        denseToDoubles(a, 1, &v);
        return v;
    }
    const mwIndex* jc = mxGetJc(a);
    const mwIndex* ir = mxGetIr(a);
    if (jc[1] > jc[0] && ir[jc[0]] == 0) return mxGetPr(a)[jc[0]];
    return 0;
}

mxArray* OutputList::place(int index, mxArray* a) {
    if (index < room_)
        plhs_[index] = a;
    else if (index < kMaxOutputs)
        extras_[index] = a;
    return a;
}

void OutputList::releaseExtras() {
    for (mxArray*& a : extras_) {
        if (a) mxDestroyArray(a);
        a = nullptr;
    }
}

}  // namespace host

/*
 * Tests host arrays for shape and class, turns their contents into doubles, and manages who
 * destroys arrays passed to or returned from the host. A caller runs a predicate first, then a
 * reader: the readers test neither for null nor for a non-numeric class. Dense doubles are handed
 * out in place, while other storage is expanded into a HostBlock the caller supplies, so a
 * returned pointer is good only while both the input and that block live.
 */
#include "host/host_arrays.h"

#include <cstdlib>
#include <cstring>

namespace host {

namespace {

// Sparse storage must be double, because the readers take its values through mxGetPr. Dense arrays
// of other classes need only a data pointer, as denseToDoubles picks the element type by class.
bool hasNumericData(const mxArray* a) {
    if (mxIsSparse(a)) return mxIsDouble(a) && mxGetPr(a) && mxGetJc(a) && mxGetIr(a);
    if (mxIsDouble(a)) return mxGetPr(a) != nullptr;
    return mxGetData(a) != nullptr;
}

// 64-bit integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
template <class T>
void widen(const void* data, size_t count, double* out) {
    const T* in = static_cast<const T*>(data);
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<double>(in[i]);
}

// Converts the first count elements of a dense numeric array.
void denseToDoubles(const mxArray* a, size_t count, double* out) {
    const void* data = mxGetData(a);
    switch (mxGetClassID(a)) {
        case mxDOUBLE_CLASS:
            std::memcpy(out, data, count * sizeof(double));
            break;
        case mxSINGLE_CLASS:
            widen<float>(data, count, out);
            break;
        case mxINT8_CLASS:
            widen<int8_t>(data, count, out);
            break;
        case mxUINT8_CLASS:
            widen<uint8_t>(data, count, out);
            break;
        case mxINT16_CLASS:
            widen<int16_t>(data, count, out);
            break;
        case mxUINT16_CLASS:
            widen<uint16_t>(data, count, out);
            break;
        case mxINT32_CLASS:
            widen<int32_t>(data, count, out);
            break;
        case mxUINT32_CLASS:
            widen<uint32_t>(data, count, out);
            break;
        case mxINT64_CLASS:
            widen<int64_t>(data, count, out);
            break;
        case mxUINT64_CLASS:
            widen<uint64_t>(data, count, out);
            break;
        default:
            break;  // not numeric: isRealNumeric refused it
    }
}

}  // namespace

void fail(const char* id, const char* text) {
    mexErrMsgIdAndTxt(id, "%s", text);
    std::abort();  // not reached; a host's mex.h need not say that the call never returns
}

// The owners adopt the arguments before the call, so an error thrown by the host function still
// destroys them. The caller's pointers dangle once this returns.
int callHost(const char* name, mxArray** args, int count) {
    std::vector<OwnedArray> owners;
    for (int i = 0; i < count; ++i) owners.emplace_back(args[i]);
    return mexCallMATLAB(0, nullptr, count, args, name);
}

bool isAbsent(const mxArray* a) { return !a || mxGetM(a) == 0 || mxGetN(a) == 0; }

bool isRealScalar(const mxArray* a) { return isRealNumeric(a) && mxGetNumberOfElements(a) == 1; }

bool isRealColumn(const mxArray* a, size_t rows) {
    return isRealNumeric(a) && mxGetM(a) == rows && mxGetN(a) == 1;
}

bool isCharColumn(const mxArray* a, size_t rows) {
    return isCharMatrix(a) && mxGetM(a) == rows && mxGetN(a) == 1;
}

// Logical arrays need their own branch because mxIsNumeric is false for them. An empty one passes
// even without a data pointer.
bool isRealOrLogical(const mxArray* a) {
    if (!a || mxGetNumberOfDimensions(a) > 2 || mxIsComplex(a)) return false;
    if (mxIsLogical(a)) return mxGetData(a) != nullptr || isAbsent(a);
    return isRealNumeric(a);
}

// The last byte is set again after the copy, so that the assignment to out finds an end even if
// mxGetString failed.
bool text(const mxArray* a, std::string& out) {
    std::vector<char> buffer(mxGetNumberOfElements(a) + 1, '\0');
    const bool copied = mxGetString(a, buffer.data(), static_cast<mwSize>(buffer.size())) == 0;
    buffer.back() = '\0';
    out = buffer.data();
    return copied;
}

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
    // Only stored entries are written; the rest stay zero because take() gives zero-filled memory.
    // In a 3-by-2 matrix, row 2 of column 1 lands at 2 + 1 * 3 = 5.
    for (size_t j = 0; j < n; ++j)
        for (mwIndex p = jc[j]; p < jc[j + 1]; ++p) out[static_cast<size_t>(ir[p]) + j * m] = pr[p];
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
    // A sparse zero is normally not stored, so an empty first column, or one whose first entry
    // lies below row 0, means the element is 0.
    if (jc[1] > jc[0] && ir[jc[0]] == 0) return mxGetPr(a)[jc[0]];
    return 0;
}

bool realEntries(const mxArray* a, std::vector<double>& out) {
    const size_t m = mxGetM(a), n = mxGetN(a);
    out.assign(m * n, 0.0);
    // Returns before any data pointer is read, since an empty logical array may have none.
    if (out.empty()) return true;
    if (mxIsLogical(a)) {
        const unsigned char* data = static_cast<const unsigned char*>(mxGetData(a));
        if (mxIsSparse(a)) {
            const mwIndex* jc = mxGetJc(a);
            const mwIndex* ir = mxGetIr(a);
            for (size_t j = 0; j < n; ++j)
                for (mwIndex k = jc[j]; k < jc[j + 1]; ++k)
                    out[static_cast<size_t>(ir[k]) + j * m] = data[k] ? 1 : 0;
        } else {
            for (size_t i = 0; i < m * n; ++i) out[i] = data[i] ? 1 : 0;
        }
        return true;
    }
    // Lives only until the values are copied into out, which therefore never refers to host
    // memory.
    HostBlock copy;
    const double* values = realValues(a, copy);
    if (!values) return false;
    std::memcpy(out.data(), values, out.size() * sizeof(double));
    return true;
}

// A sparse matrix leaves own untouched. For a dense one, values is null if the block could not be
// allocated.
RealMatrix realMatrix(const mxArray* a, HostBlock& own) {
    RealMatrix matrix;
    matrix.rows = mxGetM(a);
    matrix.cols = mxGetN(a);
    if (mxIsSparse(a)) {
        matrix.values = mxGetPr(a);
        matrix.colStarts = mxGetJc(a);
        matrix.rowIndex = mxGetIr(a);
    } else {
        matrix.values = realValues(a, own);
    }
    return matrix;
}

// With nlhs 0 the room is 1, so index 0 goes to the host's list and index 1 is kept in extras_[1].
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
        // Cleared through the reference, so that the destructor's later pass does not destroy the
        // array twice.
        a = nullptr;
    }
}

}  // namespace host

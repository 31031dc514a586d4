// The call-ending error, argument tests, conversions and owners shared by the plug-in
// gateways.
//
// The gateways read every numeric input as doubles; only a dense double array is read in
// place, anything else (single, integer classes, sparse storage) is copied into a buffer of
// the gateway's own. Own buffers come from the host allocator and are owned by a HostBlock,
// which releases them once, when it ends: on return as much as when a call-ending error
// unwinds the gateway (host_api.h says how an error ends a call).
#ifndef HOST_HOST_ARRAYS_H
#define HOST_HOST_ARRAYS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host_api.h"

namespace host {

// Ends the call with the identified error. The text goes through "%s", so that it reaches the
// user exactly as written (a '%' in a file name included).
[[noreturn]] void fail(const char* id, const char* text);
[[noreturn]] inline void fail(const std::string& id, const std::string& text) {
    fail(id.c_str(), text.c_str());
}

// One zero-filled block from mxCalloc, released through mxFree exactly once.
class HostBlock {
  public:
    HostBlock() = default;
    ~HostBlock() { release(); }
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;

    // Releases what the block held and takes count zero-filled elements. An empty request
    // may give no buffer (null); release() copes with that.
    template <class T>
    T* take(size_t count) {
        release();
        data_ = mxCalloc(count, sizeof(T));
        return static_cast<T*>(data_);
    }
    void release() {
        if (data_) mxFree(data_);
        data_ = nullptr;
    }
    template <class T>
    T* as() const {
        return static_cast<T*>(data_);
    }
    bool held() const { return data_ != nullptr; }

  private:
    void* data_ = nullptr;
};

// An array the gateway made and keeps: destroyed with its owner, also when an error unwinds.
struct ArrayDestroyer {
    void operator()(mxArray* a) const { mxDestroyArray(a); }
};
using OwnedArray = std::unique_ptr<mxArray, ArrayDestroyer>;

// Calls the host's function `name` with arguments the gateway made and no outputs; the
// arguments are destroyed afterwards, also when the function ends the call with an error.
// Returns what mexCallMATLAB returns.
int callHost(const char* name, mxArray** args, int count);
template <int N>
int callHost(const char* name, mxArray* (&args)[N]) {
    return callHost(name, args, N);
}

// A real numeric array: of a numeric class, not complex, at most two dimensions, with data.
bool isRealNumeric(const mxArray* a);
// A char array, not complex, at most two dimensions.
bool isCharMatrix(const mxArray* a);

// Not given, or with zero rows or zero columns.
bool isAbsent(const mxArray* a);
// A real numeric array of one element.
bool isRealScalar(const mxArray* a);
// A real numeric or char array of `rows` rows and one column.
bool isRealColumn(const mxArray* a, size_t rows);
bool isCharColumn(const mxArray* a, size_t rows);
// A real numeric array, or a logical one of at most two dimensions with data unless empty.
bool isRealOrLogical(const mxArray* a);

// The text of a char array up to its first NUL, as mxGetString copies it into a buffer of
// one more byte than the array has elements. False when the host refuses the copy (then
// `out` holds what it gave, often nothing).
bool text(const mxArray* a, std::string& out);

// The elements of a real numeric array as doubles, column-major. A dense double array is
// read in place (a read-only view into the input); any other class or sparse storage is
// converted into `own`, which keeps the copy. Call only when isRealNumeric(a).
const double* realValues(const mxArray* a, HostBlock& own);
// The first element of a real numeric array as a double, without a buffer.
double realScalar(const mxArray* a);
// The elements of an array that isRealOrLogical accepts, as doubles (a logical one as 0 and
// 1), column-major. False when the host allocator has no room for a copy.
bool realEntries(const mxArray* a, std::vector<double>& out);

// A real numeric matrix as its storage holds it: a sparse one by its column starts, row
// indices and values (read in place), a dense one by its values column-major (realValues).
struct RealMatrix {
    size_t rows = 0, cols = 0;
    const double* values = nullptr;
    const mwIndex* colStarts = nullptr;  // cols + 1 of them; null for a dense matrix
    const mwIndex* rowIndex = nullptr;
    bool sparse() const { return colStarts != nullptr; }
};
// Call only when isRealNumeric(a); `own` keeps a dense copy when one is needed.
RealMatrix realMatrix(const mxArray* a, HostBlock& own);

// The output list a gateway fills: the host gives room for max(nlhs, 1) entries, while a
// gateway may have more outputs to make. Outputs beyond the room are kept here and destroyed
// by releaseExtras() or, at the latest, by the destructor; those placed in the list are the
// host's.
class OutputList {
  public:
    OutputList(int nlhs, mxArray** plhs) : room_(nlhs < 1 ? 1 : nlhs), plhs_(plhs) {}
    ~OutputList() { releaseExtras(); }
    OutputList(const OutputList&) = delete;
    OutputList& operator=(const OutputList&) = delete;

    static constexpr int kMaxOutputs = 8;

    // Places a at the 0-based position index (below kMaxOutputs) and returns it.
    mxArray* place(int index, mxArray* a);
    void releaseExtras();

  private:
    int room_;
    mxArray** plhs_;
    mxArray* extras_[kMaxOutputs] = {};  // by position; only those beyond the room
};

}  // namespace host

#endif

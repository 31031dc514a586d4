// The in-process test host: host arrays, host memory with accounting, console and messages.
//
// One host state object keeps every live array and every host memory block, so a call can be
// audited when it returns: blocks still held are reclaimed, arrays neither destroyed nor
// handed back are counted and destroyed, inputs are compared with their state before the call.
#include "tests/testhost/test_host.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro of its own.
#define TESTHOST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang is asked through __has_feature. The question needs its own nested #if, since a
// preprocessor without __has_feature cannot parse the call.
#define TESTHOST_ASAN 1
#endif
#endif
#ifdef TESTHOST_ASAN
#include <sanitizer/asan_interface.h>
#endif

// What stands behind the host's opaque array handle, for every class of array. The class decides
// which members are used: element data lies in re and im, a sparse matrix adds ir and jc, a struct
// uses fields and a cell uses cells. Held arrays are plain pointers that freeTree follows, so an
// array may have one holder at most.
struct mxArray_tag {
    mxClassID cls = mxDOUBLE_CLASS;
    bool complex = false;
    bool sparse = false;
    bool byPlugin = false;      // created by plug-in code during a call
    mxArray* parent = nullptr;  // the cell or struct holding it
    std::vector<mwSize> dims;
    // Raw element storage; exactly sized (never resized, so pointers stay valid) and never
    // null, even when empty, as the real host gives.
    std::unique_ptr<unsigned char[]> re, im;
    // The sizes of re and im in bytes. Copying and hashing go by these, because for a sparse
    // matrix the dimensions do not give the size of the storage.
    size_t reBytes = 0, imBytes = 0;
    // Sparse only: ir holds a row index per entry, and jc holds one more value than there are
    // columns, so column j owns the entries jc[j] up to but not including jc[j + 1].
    std::unique_ptr<mwIndex[]> ir, jc;
    // The room for entries and not their number, which is the last value of jc.
    size_t nzmax = 0;
    std::vector<std::pair<std::string, mxArray*>> fields;  // struct: element 0
    // One slot per element of a cell; null until something is put there.
    std::vector<mxArray*> cells;
};

namespace testhost {
namespace {

// Thrown by mexErrMsgTxt and mexErrMsgIdAndTxt. Like Octave's own error it is a
// std::runtime_error whose what() is the message, so a plug-in that catches std::exception
// swallows it here exactly as it would under Octave; call() then records the swallowed error.
class CallEnded : public std::runtime_error {
  public:
    CallEnded(const std::string& text, std::string id)
        : std::runtime_error(text), id_(std::move(id)) {}
    const std::string& id() const { return id_; }

  private:
    // The message identifier; empty for an error raised with text alone.
    std::string id_;
};

// What the host remembers about a block it handed out; the block's address is the key in
// HostState::blocks.
struct Block {
    size_t bytes;
    bool inCall;  // taken during the current call
};

// 64 MiB. Beyond this the oldest freed blocks are really released, so a call that frees a great
// deal does not use up the memory.
constexpr size_t kQuarantineLimit = 64u << 20;

// Everything the host knows, shared by the interface functions, the builders and call(). The
// inCall flag decides whose an array or block is: what is made while it is set belongs to the
// plug-in and is audited when the call returns.
struct HostState {
    bool inCall = false;
    // An array handle is valid only while it is in this set, so a stale pointer can be recognised
    // without reading through it.
    std::unordered_set<mxArray*> liveArrays;
    std::unordered_map<void*, Block> blocks;
    // Blocks freed during a call are kept (poisoned under ASan) until the call ends, so their
    // addresses are not handed out again and a second mxFree is recognised for what it is.
    std::deque<std::pair<void*, size_t>> quarantine;
    size_t quarantineBytes = 0;
    // Addresses freed and not handed out again since; they tell a second free from the free of a
    // pointer the host never gave. The set is emptied at the end of each call.
    std::unordered_set<void*> freedAddresses;
    // Exit functions in the order they were registered, each held once.
    std::vector<void (*)(void)> atExit;
    // The result of the running call, null between calls. It points to a local variable of call(),
    // which resets it before returning.
    CallResult* current = nullptr;
    CallResult stray;  // records of host use outside any call
    // The identifier of the warning to raise as an error; while it is empty no warning is.
    std::string warningAsError;
};

HostState& host() {
    static HostState* state = new HostState();  // never destroyed: plug-ins may run at exit
    return *state;
}

// Where counts and events go: to the running call, or to the stray record when the host is used
// between calls.
CallResult& record() {
    HostState& h = host();
    return h.current ? *h.current : h.stray;
}

// Bytes per element, with characters taking one. The 0 for cells, structs and other classes marks
// those without element data, and numeric() refuses them for it.
size_t elementSize(mxClassID cls) {
    switch (cls) {
        case mxDOUBLE_CLASS:
        case mxINT64_CLASS:
        case mxUINT64_CLASS:
            return 8;
        case mxSINGLE_CLASS:
        case mxINT32_CLASS:
        case mxUINT32_CLASS:
            return 4;
        case mxINT16_CLASS:
        case mxUINT16_CLASS:
            return 2;
        case mxINT8_CLASS:
        case mxUINT8_CLASS:
        case mxLOGICAL_CLASS:
        case mxCHAR_CLASS:
            return 1;
        default:
            return 0;
    }
}

// The range test relies on the class numbers running without a gap from int8 to uint64. Logical
// and char lie outside it and do not count as numeric.
bool isNumericClass(mxClassID cls) {
    return cls == mxDOUBLE_CLASS || cls == mxSINGLE_CLASS ||
           (cls >= mxINT8_CLASS && cls <= mxUINT64_CLASS);
}

// One zero dimension makes the product 0, which is how an empty array is recognised.
size_t product(const std::vector<mwSize>& dims) {
    size_t n = 1;
    for (mwSize d : dims) n *= static_cast<size_t>(d);
    return n;
}

// Trailing singleton dimensions beyond the second are dropped, as the host does.
std::vector<mwSize> normalDims(std::vector<mwSize> dims) {
    for (mwSize& d : dims)
        if (d < 0) d = 0;
    // Fills the list up to two dimensions: {} becomes 0 by 1 and {5} becomes 5 by 1. With the
    // trailing ones dropped, {3, 2, 1, 1} becomes 3 by 2. Code that reads dims[0] and dims[1]
    // relies on there being two.
    if (dims.empty()) dims.push_back(0);
    if (dims.size() == 1) dims.push_back(1);
    while (dims.size() > 2 && dims.back() == 1) dims.pop_back();
    return dims;
}

std::unique_ptr<unsigned char[]> zeroBytes(size_t n) {
    // The parentheses zero the bytes. A size of 0 still gives a pointer that is not null, which
    // the element storage depends on.
    return std::unique_ptr<unsigned char[]>(new unsigned char[n]());
}

// Makes an array of zeros, or of empty slots for a cell, and enters it in the live set. Whose it
// is comes from inCall at this moment, and only plug-in arrays are counted as created.
mxArray* newArray(mxClassID cls, std::vector<mwSize> dims, bool complex) {
    HostState& h = host();
    auto* a = new mxArray_tag();
    a->cls = cls;
    a->dims = normalDims(std::move(dims));
    a->complex = complex;
    a->byPlugin = h.inCall;
    size_t bytes = product(a->dims) * elementSize(cls);
    if (cls == mxCELL_CLASS) a->cells.assign(product(a->dims), nullptr);
    // Cells and structs keep re null, and other functions take that as the sign that there is no
    // element data.
    if (cls != mxCELL_CLASS && cls != mxSTRUCT_CLASS) {
        a->re = zeroBytes(bytes);
        a->reBytes = bytes;
        if (complex) {
            a->im = zeroBytes(bytes);
            a->imBytes = bytes;
        }
    }
    h.liveArrays.insert(a);
    if (a->byPlugin) ++record().arrays_created;
    return a;
}

mxArray* newSparse(mwSize m, mwSize n, size_t nzmax, bool complex) {
    // Starts from an empty full array so that registering and counting happen in one place, then
    // replaces the dimensions and the storage.
    mxArray* a = newArray(mxDOUBLE_CLASS, {0, 0}, complex);
    a->sparse = true;
    a->dims = normalDims({m, n});
    a->nzmax = nzmax;
    a->re = zeroBytes(nzmax * sizeof(double));
    a->reBytes = nzmax * sizeof(double);
    if (complex) {
        a->im = zeroBytes(nzmax * sizeof(double));
        a->imBytes = nzmax * sizeof(double);
    }
    a->ir.reset(new mwIndex[nzmax]());
    // All zeros is already a valid matrix without entries, since each column then starts and ends
    // at 0.
    a->jc.reset(new mwIndex[static_cast<size_t>(a->dims[1]) + 1]());
    return a;
}

// Only the pointer value is looked up, so a handle that was already destroyed may be asked about.
bool isLive(const mxArray* a) { return host().liveArrays.count(const_cast<mxArray*>(a)) != 0; }

// Puts value into slot, an element of holder (a cell or struct), as mxSetCell and mxSetField
// do. A holder the call did not create (an input) is not the call's to change, and a value
// already held elsewhere, not the call's own, or holding the holder cannot be taken over:
// those are counted as faults. Like the real host, the value replaced is not destroyed: it
// leaks unless the caller still destroys it.
void placeIn(mxArray* holder, mxArray** slot, mxArray* value) {
    // Putting back what is already there changes nothing; without this line the value would be
    // refused for having a parent.
    if (slot && *slot == value) return;
    const bool inCall = host().inCall;
    bool valueOk = !value || (isLive(value) && !value->parent && (!inCall || value->byPlugin));
    // Climbs from the holder to its outermost parent. If cell A holds B, putting A into B would
    // close a loop, and freeTree would never come to an end. Without a slot the climb is skipped,
    // because the holder may not be a valid array.
    for (const mxArray* up = slot ? holder : nullptr; up && valueOk; up = up->parent)
        if (up == value) valueOk = false;
    // The test for a missing slot comes first, so the holder is read only when the caller has
    // found it valid.
    if (!slot || !valueOk || (inCall && !holder->byPlugin)) {
        ++record().array_faults;
        return;
    }
    // The replaced value becomes a root of its own again: the plug-in may now destroy it, and
    // otherwise it is counted as leaked.
    if (*slot) (*slot)->parent = nullptr;
    *slot = value;
    if (value) value->parent = holder;
}

// Frees the array and everything it holds.
void freeTree(mxArray* a, size_t* freedByPlugin) {
    // Held arrays go first, then the array itself. No slot of a parent is cleared, so this must be
    // given a root. The counter, when there is one, grows only for arrays the plug-in made; the
    // host passes null for its own clearing up.
    if (!a) return;
    for (mxArray* c : a->cells) freeTree(c, freedByPlugin);
    for (auto& f : a->fields) freeTree(f.second, freedByPlugin);
    host().liveArrays.erase(a);
    if (freedByPlugin && a->byPlugin) ++*freedByPlugin;
    delete a;
}

// Visits the directly held arrays and skips empty slots; a caller that wants the whole tree calls
// it again for each child.
void children(const mxArray* a, const std::function<void(mxArray*)>& fn) {
    for (mxArray* c : a->cells)
        if (c) fn(c);
    for (auto& f : a->fields)
        if (f.second) fn(f.second);
}

// Copies the array with everything it holds. It does not go through newArray, so the copy is not
// counted as created by the plug-in and the caller decides whose it is. The copy has no parent,
// even when the source sits inside a cell or struct.
mxArray* deepCopy(const mxArray* a, bool byPlugin) {
    auto* c = new mxArray_tag();
    c->cls = a->cls;
    c->complex = a->complex;
    c->sparse = a->sparse;
    c->byPlugin = byPlugin;
    c->dims = a->dims;
    c->reBytes = a->reBytes;
    c->imBytes = a->imBytes;
    c->nzmax = a->nzmax;
    if (a->re) {
        c->re = zeroBytes(a->reBytes);
        std::memcpy(c->re.get(), a->re.get(), a->reBytes);
    }
    if (a->im) {
        c->im = zeroBytes(a->imBytes);
        std::memcpy(c->im.get(), a->im.get(), a->imBytes);
    }
    if (a->sparse) {
        size_t ncols = static_cast<size_t>(a->dims[1]);
        c->ir.reset(new mwIndex[a->nzmax]());
        c->jc.reset(new mwIndex[ncols + 1]());
        // The whole room is copied and not just the entries in use, since the copy keeps the same
        // nzmax.
        std::memcpy(c->ir.get(), a->ir.get(), a->nzmax * sizeof(mwIndex));
        std::memcpy(c->jc.get(), a->jc.get(), (ncols + 1) * sizeof(mwIndex));
    }
    for (mxArray* item : a->cells) {
        mxArray* copy = item ? deepCopy(item, byPlugin) : nullptr;
        if (copy) copy->parent = c;
        c->cells.push_back(copy);
    }
    for (auto& f : a->fields) {
        mxArray* copy = f.second ? deepCopy(f.second, byPlugin) : nullptr;
        if (copy) copy->parent = c;
        c->fields.emplace_back(f.first, copy);
    }
    host().liveArrays.insert(c);
    return c;
}

// FNV-1a over everything a plug-in could write through the interface.
void hashBytes(uint64_t& h, const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
        // FNV-1a mixes the byte in before it multiplies. The multiplication is meant to wrap at 64
        // bits.
        h ^= b[i];
        h *= 1099511628211ull;
    }
}

// Hashes stored bytes and not values, so a change from 0 to -0 is noticed as well. A null array
// gives the starting value.
uint64_t checksum(const mxArray* a) {
    uint64_t h = 14695981039346656037ull;
    if (!a) return h;
    hashBytes(h, &a->cls, sizeof a->cls);
    hashBytes(h, a->dims.data(), a->dims.size() * sizeof(mwSize));
    if (a->re) hashBytes(h, a->re.get(), a->reBytes);
    if (a->im) hashBytes(h, a->im.get(), a->imBytes);
    if (a->sparse) {
        hashBytes(h, a->ir.get(), a->nzmax * sizeof(mwIndex));
        hashBytes(h, a->jc.get(), (static_cast<size_t>(a->dims[1]) + 1) * sizeof(mwIndex));
    }
    std::vector<mxArray*> parts;
    children(a, [&](mxArray* c) { parts.push_back(c); });
    for (mxArray* c : parts) {
        // Each held array is hashed by itself and its result mixed in, in order, so two cells with
        // different contents cannot trade places unnoticed.
        uint64_t sub = checksum(c);
        hashBytes(h, &sub, sizeof sub);
    }
    for (auto& f : a->fields) hashBytes(h, f.first.data(), f.first.size());
    return h;
}

void releaseQuarantine() {
    HostState& h = host();
    for (auto& q : h.quarantine) {
#ifdef TESTHOST_ASAN
        // The poison has to be lifted before the memory goes back, or the allocator could later
        // hand out bytes that are still marked as forbidden.
        ASAN_UNPOISON_MEMORY_REGION(q.first, q.second);
#endif
        std::free(q.first);
    }
    h.quarantine.clear();
    h.quarantineBytes = 0;
}

void quarantineBlock(void* p, size_t bytes) {
    HostState& h = host();
#ifdef TESTHOST_ASAN
    // From here on AddressSanitizer reports a read or write through the freed pointer, although
    // the memory is still allocated.
    ASAN_POISON_MEMORY_REGION(p, bytes);
#endif
    h.quarantine.emplace_back(p, bytes);
    h.quarantineBytes += bytes;
    // Releases from the old end until the total fits. After frees of 40 and then 30 MiB the sum is
    // 70, so the first block goes and 30 remain; a single block above the limit is released at
    // once.
    while (h.quarantineBytes > kQuarantineLimit && !h.quarantine.empty()) {
        auto oldest = h.quarantine.front();
        h.quarantine.pop_front();
        h.quarantineBytes -= oldest.second;
#ifdef TESTHOST_ASAN
        ASAN_UNPOISON_MEMORY_REGION(oldest.first, oldest.second);
#endif
        std::free(oldest.first);
    }
}

// Passes ownership to an Array, whose deleter frees the whole tree.
Array adopt(mxArray* a) { return Array(a); }

}  // namespace

void ArrayDeleter::operator()(mxArray* a) const {
    // An array that has already left the live set is skipped, so an owner that outlives its array
    // does not free it again.
    if (a && isLive(a)) freeTree(a, nullptr);
}

// ---- Builders ----

namespace {

// Builders make arrays that belong to the test, even when called while a call runs.
template <class F>
Array build(F make) {
    HostState& h = host();
    bool was = h.inCall;
    // Lowered while the array is made, so that it is neither counted as the plug-in's nor
    // reclaimed as a leak.
    h.inCall = false;
    mxArray* a = make();
    h.inCall = was;
    return adopt(a);
}

// Writes v as element i of an array of T. It copies bytes instead of writing through a T pointer,
// because the storage is declared as unsigned char.
template <class T>
void storeAs(unsigned char* dst, size_t i, double v) {
    T x;
    if constexpr (std::is_floating_point_v<T>) {
        x = static_cast<T>(v);
    } else {
        // Integer classes round to nearest and saturate; NaN gives 0.
        if (std::isnan(v)) {
            x = 0;
        } else {
            // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3. The limits are
            // tested before the cast, because casting a double that does not fit is undefined: for
            // int8, 127.6 rounds to 128 and is stored as 127. The test includes equality since the
            // largest int64 turns into 2^63 as a double, which would not fit.
            double r = std::round(v);
            if (r <= static_cast<double>(std::numeric_limits<T>::min()))
                x = std::numeric_limits<T>::min();
            else if (r >= static_cast<double>(std::numeric_limits<T>::max()))
                x = std::numeric_limits<T>::max();
            else
                x = static_cast<T>(r);
        }
    }
    std::memcpy(dst + i * sizeof(T), &x, sizeof(T));
}

// Picks the element type that belongs to the class, so test data can be written as doubles
// whatever the class of the array.
void storeValue(mxClassID cls, unsigned char* dst, size_t i, double v) {
    switch (cls) {
        case mxDOUBLE_CLASS:
            storeAs<double>(dst, i, v);
            break;
        case mxSINGLE_CLASS:
            storeAs<float>(dst, i, v);
            break;
        case mxINT8_CLASS:
            storeAs<int8_t>(dst, i, v);
            break;
        case mxUINT8_CLASS:
            storeAs<uint8_t>(dst, i, v);
            break;
        case mxINT16_CLASS:
            storeAs<int16_t>(dst, i, v);
            break;
        case mxUINT16_CLASS:
            storeAs<uint16_t>(dst, i, v);
            break;
        case mxINT32_CLASS:
            storeAs<int32_t>(dst, i, v);
            break;
        case mxUINT32_CLASS:
            storeAs<uint32_t>(dst, i, v);
            break;
        case mxINT64_CLASS:
            storeAs<int64_t>(dst, i, v);
            break;
        case mxUINT64_CLASS:
            storeAs<uint64_t>(dst, i, v);
            break;
        case mxLOGICAL_CLASS:
            // Stores exactly 1 or 0; NaN differs from 0 and so counts as true.
            dst[i] = v != 0;
            break;
        case mxCHAR_CLASS:
            dst[i] = static_cast<unsigned char>(static_cast<int>(v));
            break;
        default:
            break;
    }
}

// The way back from storeAs. A 64-bit integer beyond 2^53 may lose its last digits, because a
// double cannot hold them all.
template <class T>
double loadAs(const unsigned char* src, size_t i) {
    T x;
    std::memcpy(&x, src + i * sizeof(T), sizeof(T));
    return static_cast<double>(x);
}

double loadValue(mxClassID cls, const unsigned char* src, size_t i) {
    switch (cls) {
        case mxDOUBLE_CLASS:
            return loadAs<double>(src, i);
        case mxSINGLE_CLASS:
            return loadAs<float>(src, i);
        case mxINT8_CLASS:
            return loadAs<int8_t>(src, i);
        case mxUINT8_CLASS:
            return loadAs<uint8_t>(src, i);
        case mxINT16_CLASS:
            return loadAs<int16_t>(src, i);
        case mxUINT16_CLASS:
            return loadAs<uint16_t>(src, i);
        case mxINT32_CLASS:
            return loadAs<int32_t>(src, i);
        case mxUINT32_CLASS:
            return loadAs<uint32_t>(src, i);
        case mxINT64_CLASS:
            return loadAs<int64_t>(src, i);
        case mxUINT64_CLASS:
            return loadAs<uint64_t>(src, i);
        case mxLOGICAL_CLASS:
            return src[i];
        case mxCHAR_CLASS:
            // Read as unsigned, so characters come out as 0 to 255 and not as negative numbers.
            return static_cast<unsigned char>(src[i]);
        default:
            return 0;
    }
}

// An empty list leaves the zeros the array was made with; any other list must have exactly one
// value per element.
void fill(mxArray* a, const std::vector<double>& values, unsigned char* dst) {
    size_t n = product(a->dims);
    if (!values.empty() && values.size() != n)
        throw std::invalid_argument("testhost: value count does not match the dimensions");
    for (size_t i = 0; i < values.size(); ++i) storeValue(a->cls, dst, i, values[i]);
}

}  // namespace

Array numeric(mxClassID cls, const std::vector<mwSize>& dims, const std::vector<double>& real,
              const std::vector<double>* imag) {
    if (elementSize(cls) == 0)
        throw std::invalid_argument("testhost: numeric() needs a class with element data");
    return build([&] {
        mxArray* a = newArray(cls, dims, imag != nullptr);
        // newArray has already entered the array in the live set and nobody owns it yet, so it
        // must be freed here when the values do not fit.
        try {
            fill(a, real, a->re.get());
            if (imag) fill(a, *imag, a->im.get());
        } catch (...) {
            freeTree(a, nullptr);
            throw;
        }
        return a;
    });
}

Array scalar(double v) { return numeric(mxDOUBLE_CLASS, {1, 1}, {v}); }
Array column(const std::vector<double>& values) {
    // An empty list gives a 0 by 1 array, which is not the 0 by 0 of empty().
    return numeric(mxDOUBLE_CLASS, {static_cast<mwSize>(values.size()), 1}, values);
}
Array row(const std::vector<double>& values) {
    return numeric(mxDOUBLE_CLASS, {1, static_cast<mwSize>(values.size())}, values);
}
// Element (i, j) is colMajor[i + j * m], so the values are listed column by column.
Array matrix(size_t m, size_t n, const std::vector<double>& colMajor) {
    return numeric(mxDOUBLE_CLASS, {static_cast<mwSize>(m), static_cast<mwSize>(n)}, colMajor);
}
Array empty() { return numeric(mxDOUBLE_CLASS, {0, 0}, {}); }
Array complexColumn(const std::vector<double>& real, const std::vector<double>& imag) {
    return numeric(mxDOUBLE_CLASS, {static_cast<mwSize>(real.size()), 1}, real, &imag);
}

Array logical(const std::vector<mwSize>& dims, const std::vector<bool>& values) {
    // A vector of bool has no plain array behind it, so its values travel as doubles and
    // storeValue turns them back into 0 and 1.
    std::vector<double> v(values.begin(), values.end());
    return numeric(mxLOGICAL_CLASS, dims, v);
}

Array charMatrix(size_t m, size_t n, const std::string& colMajor) {
    // Unlike fill(), this takes no shortcut for an empty text: it fits only when one of the
    // dimensions is 0.
    if (colMajor.size() != m * n)
        throw std::invalid_argument("testhost: text length does not match the dimensions");
    return build([&] {
        mxArray* a =
            newArray(mxCHAR_CLASS, {static_cast<mwSize>(m), static_cast<mwSize>(n)}, false);
        if (!colMajor.empty()) std::memcpy(a->re.get(), colMajor.data(), colMajor.size());
        return a;
    });
}
Array charColumn(const std::string& text) { return charMatrix(text.size(), 1, text); }
Array charRow(const std::string& text) { return charMatrix(1, text.size(), text); }

Array sparse(size_t m, size_t n, const std::vector<mwIndex>& jc, const std::vector<mwIndex>& ir,
             const std::vector<double>& pr, const std::vector<double>* pi) {
    // The length of jc is checked first, since jc[0] and jc[n] are read next. The last column
    // start must equal the number of entries.
    if (jc.size() != n + 1 || jc[0] != 0 || static_cast<size_t>(jc[n]) != ir.size() ||
        pr.size() != ir.size() || (pi && pi->size() != pr.size()))
        throw std::invalid_argument("testhost: inconsistent sparse arrays");
    // Falling starts would give a column a negative number of entries. Equal neighbours are fine
    // and mean an empty column.
    for (size_t j = 0; j < n; ++j)
        if (jc[j] > jc[j + 1]) throw std::invalid_argument("testhost: falling column starts");
    for (mwIndex r : ir)
        if (r < 0 || static_cast<size_t>(r) >= m)
            throw std::invalid_argument("testhost: row index out of range");
    return build([&] {
        mxArray* a =
            newSparse(static_cast<mwSize>(m), static_cast<mwSize>(n), ir.size(), pi != nullptr);
        std::copy(jc.begin(), jc.end(), a->jc.get());
        std::copy(ir.begin(), ir.end(), a->ir.get());
        if (!pr.empty()) std::memcpy(a->re.get(), pr.data(), pr.size() * sizeof(double));
        if (pi && !pi->empty()) std::memcpy(a->im.get(), pi->data(), pi->size() * sizeof(double));
        return a;
    });
}

// Keeps the entries that are not zero, column by column. The 2 by 2 values {1, 0, 0, 3} give ir
// {0, 1}, pr {1, 3} and jc {0, 1, 2}. NaN is kept, since it differs from 0.
Array sparseFromDense(size_t m, size_t n, const std::vector<double>& colMajor) {
    if (colMajor.size() != m * n)
        throw std::invalid_argument("testhost: value count does not match the dimensions");
    std::vector<mwIndex> jc{0}, ir;
    std::vector<double> pr;
    for (size_t j = 0; j < n; ++j) {
        for (size_t i = 0; i < m; ++i) {
            double v = colMajor[i + j * m];
            if (v != 0) {
                ir.push_back(static_cast<mwIndex>(i));
                pr.push_back(v);
            }
        }
        jc.push_back(static_cast<mwIndex>(ir.size()));
    }
    return sparse(m, n, jc, ir, pr);
}

Array structure(std::vector<std::pair<std::string, Array>> fields) {
    return build([&] {
        mxArray* a = newArray(mxSTRUCT_CLASS, {1, 1}, false);
        for (auto& f : fields) {
            // The struct takes the array over: after release() the Array no longer frees it, and
            // freeTree reaches it through the struct. An empty Array gives a field without a
            // value.
            mxArray* v = f.second.release();
            if (v) v->parent = a;
            a->fields.emplace_back(f.first, v);
        }
        return a;
    });
}

Array cell(std::vector<Array> items) {
    return build([&] {
        // The cell is always a single row, with one slot for each item; an empty item leaves its
        // slot null.
        mxArray* a = newArray(mxCELL_CLASS, {1, static_cast<mwSize>(items.size())}, false);
        for (size_t i = 0; i < items.size(); ++i) {
            mxArray* v = items[i].release();
            if (v) v->parent = a;
            a->cells[i] = v;
        }
        return a;
    });
}

std::vector<double> values(const mxArray* a) {
    // Throws instead of giving an empty list, so a test that reads a missing output or one of the
    // wrong class fails with a clear reason.
    if (!a || a->cls != mxDOUBLE_CLASS)
        throw std::invalid_argument("testhost: values() needs a double array");
    size_t n = product(a->dims);
    std::vector<double> out(n, 0.0);
    const auto* pr = reinterpret_cast<const double*>(a->re.get());
    // Only the stored entries are placed; the rest stay at the zeros out was filled with. Entry k
    // of column j lands at ir[k] + j * rows.
    if (a->sparse) {
        for (mwSize j = 0; j < a->dims[1]; ++j)
            for (mwIndex k = a->jc[j]; k < a->jc[j + 1]; ++k)
                out[static_cast<size_t>(a->ir[k] + j * a->dims[0])] = pr[k];
    } else if (n) {
        std::memcpy(out.data(), pr, n * sizeof(double));
    }
    return out;
}

// ---- Calls ----

std::string CallResult::console() const {
    // Warnings and errors are left out; a test that needs their place among the printed text looks
    // at events.
    std::string text;
    for (const Event& e : events)
        if (e.kind == EventKind::Print) text += e.text;
    return text;
}

std::vector<std::string> CallResult::warnings() const {
    std::vector<std::string> w;
    for (const Event& e : events)
        if (e.kind == EventKind::Warning) w.push_back(e.text);
    return w;
}

// In the same order as warnings(), so entry i of both lists speaks of the same warning; the
// identifier is empty for a warning without one.
std::vector<std::string> CallResult::warning_ids() const {
    std::vector<std::string> ids;
    for (const Event& e : events)
        if (e.kind == EventKind::Warning) ids.push_back(e.id);
    return ids;
}

// Runs the plug-in once and audits it. The order matters: inputs are hashed, the entry runs with
// inCall set, outputs are claimed, unclaimed arrays are destroyed, memory is reclaimed, and last
// the inputs are hashed again.
CallResult call(MexEntry entry, int nlhs, const std::vector<const mxArray*>& inputs) {
    HostState& h = host();
    // There is one host state with one current result, so a second call inside the first would mix
    // up the two audits.
    if (h.inCall) throw std::logic_error("testhost: call() while a call runs");
    CallResult result;
    h.stray = CallResult();
    std::vector<uint64_t> before;
    for (const mxArray* in : inputs) before.push_back(checksum(in));

    // There is room for one output even when none is asked for, since by MEX convention a plug-in
    // may set plhs[0] in that case as well.
    const size_t slots = static_cast<size_t>(nlhs < 1 ? 1 : nlhs);
    auto* plhs = new mxArray*[slots]();
    std::vector<const mxArray*> prhs(inputs);
    // A non-empty list even for no inputs, so that a read of prhs[0] is caught.
    auto* prhsList = new const mxArray*[prhs.empty() ? 1 : prhs.size()]();
    std::copy(prhs.begin(), prhs.end(), prhsList);

    h.inCall = true;
    // From here the interface functions write into this result, until the pointer is reset near
    // the end.
    h.current = &result;
    size_t endingErrors = 0;  // host errors that reached the host and ended the call
    try {
        // CallEnded is itself a std::exception, so its handler has to stand first; otherwise a
        // regular host error would be reported as an unexpected one.
        entry(nlhs, plhs, static_cast<int>(inputs.size()), prhsList);
    } catch (const CallEnded& e) {
        result.ended_by_error = true;
        result.error = e.what();
        result.error_id = e.id();
        endingErrors = 1;
    } catch (const std::exception& e) {
        result.ended_by_error = true;
        result.error = std::string("unexpected C++ exception: ") + e.what();
        // Such an exception did not pass through endCall, so the event is added here and
        // errors_raised is left as it is.
        result.events.push_back({EventKind::Error, result.error, ""});
    } catch (...) {
        result.ended_by_error = true;
        result.error = "unexpected C++ exception";
        result.events.push_back({EventKind::Error, result.error, ""});
    }
    // Errors that were raised but did not reach the host. A plug-in that raises one, catches it
    // and returns normally gives 1 - 0 = 1.
    result.swallowed_errors = result.errors_raised - endingErrors;
    // From here the host itself is at work, and what it makes or frees must not count as the
    // plug-in's.
    h.inCall = false;
    delete[] prhsList;

    // Take over the outputs: everything reachable from them is the host's now.
    std::unordered_set<mxArray*> claimed;
    // Marks an array and everything below it as handed back. It is a std::function so that it can
    // pass itself on to children().
    std::function<void(mxArray*)> claim = [&](mxArray* a) {
        claimed.insert(a);
        children(a, claim);
    };
    for (size_t i = 0; i < slots; ++i) {
        mxArray* a = plhs[i];
        if (!a) {
            result.outputs.emplace_back();
            continue;
        }
        if (!isLive(a)) {
            ++result.array_faults;  // a destroyed or made-up array handed back
            result.outputs.emplace_back();
            continue;
        }
        // An input, an array held inside another, or one already handed back in another
        // slot is copied, so each output is owned once.
        if (!a->byPlugin || a->parent || claimed.count(a)) a = deepCopy(a, false);
        claim(a);
        result.outputs.push_back(adopt(a));
    }
    delete[] plhs;
    // Arrays created by the call and not handed back: count all, destroy from their roots.
    std::vector<mxArray*> leakedRoots;
    for (mxArray* a : h.liveArrays) {
        // Skips arrays of the test and those handed back. What remains counts one by one, so a
        // lost cell with two elements counts as three.
        if (!a->byPlugin || claimed.count(a)) continue;
        ++result.arrays_leaked;
        // Only roots are collected, since freeTree takes their contents along. They are freed
        // after the loop because freeing changes the set being walked.
        if (!a->parent) leakedRoots.push_back(a);
    }
    for (mxArray* a : leakedRoots) freeTree(a, nullptr);
    // What is left belongs to the test now.
    for (mxArray* a : h.liveArrays) a->byPlugin = false;

    // Host memory the call still holds is reclaimed.
    for (auto it = h.blocks.begin(); it != h.blocks.end();) {
        // Blocks taken between calls belong to the test and stay; only those of this call are
        // counted and freed.
        if (it->second.inCall) {
            ++result.held_at_end;
            std::free(it->first);
            it = h.blocks.erase(it);
        } else {
            ++it;
        }
    }
    // Once the quarantined memory is released its addresses may be handed out again, so the record
    // of freed addresses is emptied right after.
    releaseQuarantine();
    h.freedAddresses.clear();
    h.current = nullptr;

    // An input that no longer exists is passed over, since its contents cannot be read for a hash.
    for (size_t i = 0; i < inputs.size(); ++i)
        if (isLive(inputs[i]) && checksum(inputs[i]) != before[i]) result.inputs_modified = true;
    return result;
}

CallResult call(MexEntry entry, int nlhs, const std::vector<Array>& inputs) {
    std::vector<const mxArray*> raw;
    for (const Array& a : inputs) raw.push_back(a.get());
    return call(entry, nlhs, raw);
}

// Stays in force for all later calls until it is set again; an empty identifier turns it off.
void setWarningAsError(const std::string& id) { host().warningAsError = id; }

void unloadPlugins() {
    HostState& h = host();
    std::vector<void (*)(void)> fns;
    // The list is emptied before any function runs. Each one runs once, and a function that
    // registers another does not disturb the loop.
    fns.swap(h.atExit);
    for (auto fn : fns) fn();
}

}  // namespace testhost

// ---- The host interface ----

using testhost::host;
using testhost::record;

extern "C" {

// Every array has two dimensions at least, so dims[0] can be read without a check.
size_t mxGetM(const mxArray* a) { return static_cast<size_t>(a->dims[0]); }
// All dimensions after the first are multiplied together: a 2 by 3 by 4 array has 12 columns.
size_t mxGetN(const mxArray* a) {
    size_t n = 1;
    for (size_t i = 1; i < a->dims.size(); ++i) n *= static_cast<size_t>(a->dims[i]);
    return n;
}
mwSize mxGetNumberOfDimensions(const mxArray* a) { return static_cast<mwSize>(a->dims.size()); }
const mwSize* mxGetDimensions(const mxArray* a) { return a->dims.data(); }
size_t mxGetNumberOfElements(const mxArray* a) { return testhost::product(a->dims); }
mxClassID mxGetClassID(const mxArray* a) { return a->cls; }
bool mxIsNumeric(const mxArray* a) { return testhost::isNumericClass(a->cls); }
bool mxIsComplex(const mxArray* a) { return a->complex; }
bool mxIsChar(const mxArray* a) { return a->cls == mxCHAR_CLASS; }
bool mxIsStruct(const mxArray* a) { return a->cls == mxSTRUCT_CLASS; }
bool mxIsEmpty(const mxArray* a) { return mxGetNumberOfElements(a) == 0; }
bool mxIsSparse(const mxArray* a) { return a->sparse; }
bool mxIsDouble(const mxArray* a) { return a->cls == mxDOUBLE_CLASS; }
bool mxIsCell(const mxArray* a) { return a->cls == mxCELL_CLASS; }
bool mxIsLogical(const mxArray* a) { return a->cls == mxLOGICAL_CLASS; }

// Only double arrays give doubles: code that would read another class as doubles gets null.
double* mxGetPr(const mxArray* a) {
    return a->cls == mxDOUBLE_CLASS ? reinterpret_cast<double*>(a->re.get()) : nullptr;
}
double* mxGetPi(const mxArray* a) {
    // Null for a real array too, so code that reads an imaginary part must ask first.
    return a->cls == mxDOUBLE_CLASS && a->complex ? reinterpret_cast<double*>(a->im.get())
                                                  : nullptr;
}
// Given for every class with element data; null for cells and structs.
void* mxGetData(const mxArray* a) { return a->re.get(); }
mwIndex* mxGetIr(const mxArray* a) { return a->sparse ? a->ir.get() : nullptr; }
mwIndex* mxGetJc(const mxArray* a) { return a->sparse ? a->jc.get() : nullptr; }

double mxGetScalar(const mxArray* a) {
    if (!a->re) return 0;
    // A sparse matrix gives its first stored entry, wherever that lies, and 0 when the last column
    // start says nothing is stored.
    if (a->sparse) return a->jc[a->dims[1]] > 0 ? reinterpret_cast<double*>(a->re.get())[0] : 0;
    if (mxIsEmpty(a)) return 0;
    return testhost::loadValue(a->cls, a->re.get(), 0);
}

int mxGetString(const mxArray* a, char* buf, mwSize buflen) {
    // Like the real host with its own inputs, a non-text array copies nothing at all.
    if (!buf || buflen <= 0 || a->cls != mxCHAR_CLASS) return 1;
    size_t n = mxGetNumberOfElements(a);
    // One byte is kept for the terminator. With buflen 4, a text of four characters is cut to
    // three and the result is 1, while a text of three fits and gives 0.
    size_t room = static_cast<size_t>(buflen) - 1;
    size_t copied = n < room ? n : room;
    if (copied) std::memcpy(buf, a->re.get(), copied);
    buf[copied] = '\0';
    return n > room ? 1 : 0;
}

mxArray* mxGetField(const mxArray* a, mwIndex index, const char* name) {
    // Asking something that is not a struct, or for an element other than 0, gives null, just as
    // an unknown field name does.
    if (a->cls != mxSTRUCT_CLASS || index != 0 || !name) return nullptr;
    for (auto& f : a->fields)
        if (f.first == name) return f.second;
    return nullptr;
}

double mxGetInf(void) { return std::numeric_limits<double>::infinity(); }
double mxGetNaN(void) { return std::numeric_limits<double>::quiet_NaN(); }

void* mxCalloc(size_t n, size_t size) {
    // An empty request gets no buffer; callers must cope with that.
    if (n == 0 || size == 0) return nullptr;
    // The product would not fit into size_t. The test divides, because the multiplication itself
    // would wrap to a small number.
    if (n > std::numeric_limits<size_t>::max() / size) return nullptr;
    void* p = std::calloc(n, size);
    if (!p) return nullptr;
    auto& h = host();
    h.blocks[p] = {n * size, h.inCall};
    // The allocator may give an address a second time; from now on it is live, and its next free
    // is a proper one.
    h.freedAddresses.erase(p);
    ++record().callocs;
    return p;
}

void mxFree(void* p) {
    if (!p) return;
    auto& h = host();
    auto it = h.blocks.find(p);
    if (it == h.blocks.end()) {
        // Never given out, or given out and freed already: either way not freed here.
        if (h.freedAddresses.count(p))
            ++record().double_frees;
        else
            ++record().foreign_frees;
        return;
    }
    // Read before the entry is erased, since erasing ends the life of what the iterator points to.
    size_t bytes = it->second.bytes;
    h.blocks.erase(it);
    h.freedAddresses.insert(p);
    ++record().frees;
    // During a call the block is only set aside, which keeps its address from being reused.
    // Between calls there is no audit, so it is released directly.
    if (h.inCall)
        testhost::quarantineBlock(p, bytes);
    else
        std::free(p);
}

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
    return testhost::newArray(mxDOUBLE_CLASS, {m, n}, complexity == mxCOMPLEX);
}

mxArray* mxCreateDoubleScalar(double value) {
    mxArray* a = testhost::newArray(mxDOUBLE_CLASS, {1, 1}, false);
    std::memcpy(a->re.get(), &value, sizeof value);
    return a;
}

mxArray* mxCreateString(const char* text) {
    // A null text is treated like an empty one and gives a 1 by 0 array.
    size_t n = text ? std::strlen(text) : 0;
    mxArray* a = testhost::newArray(mxCHAR_CLASS, {1, static_cast<mwSize>(n)}, false);
    if (n) std::memcpy(a->re.get(), text, n);
    return a;
}

mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims) {
    std::vector<mwSize> d;
    if (dims)
        for (mwSize i = 0; i < ndim; ++i) d.push_back(dims[i]);
    if (d.size() == 1) d.push_back(1);
    return testhost::newArray(mxCHAR_CLASS, d, false);
}

mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity complexity) {
    // The host gives room for at least one entry.
    size_t room = nzmax > 0 ? static_cast<size_t>(nzmax) : 1;
    return testhost::newSparse(m, n, room, complexity == mxCOMPLEX);
}

mxArray* mxCreateCellMatrix(mwSize m, mwSize n) {
    return testhost::newArray(mxCELL_CLASS, {m, n}, false);
}

void mxSetCell(mxArray* cell, mwIndex index, mxArray* value) {
    const bool cellOk = cell && testhost::isLive(cell) && cell->cls == mxCELL_CLASS && index >= 0 &&
                        static_cast<size_t>(index) < cell->cells.size();
    // When the cell or the index is not valid, a null slot is passed and placeIn counts the fault;
    // nothing is stored.
    testhost::placeIn(cell, cellOk ? &cell->cells[static_cast<size_t>(index)] : nullptr, value);
}

// Structs hold the fields of their element 0 only; element 0 is the only one to set.
mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** fieldnames) {
    mxArray* a = testhost::newArray(mxSTRUCT_CLASS, {m, n}, false);
    // Fields start without a value, so reading one before it is set gives null.
    for (int i = 0; i < nfields; ++i) a->fields.emplace_back(fieldnames[i], nullptr);
    return a;
}

void mxSetField(mxArray* s, mwIndex index, const char* name, mxArray* value) {
    // Stays null for a bad struct, an index other than 0 or an unknown field name. Fields are not
    // added here; placeIn counts these cases as faults.
    mxArray** slot = nullptr;
    if (s && testhost::isLive(s) && s->cls == mxSTRUCT_CLASS && index == 0 && name)
        for (auto& f : s->fields)
            if (f.first == name) slot = &f.second;
    testhost::placeIn(s, slot, value);
}

int mxGetNumberOfFields(const mxArray* a) {
    return a->cls == mxSTRUCT_CLASS ? static_cast<int>(a->fields.size()) : 0;
}

const char* mxGetFieldNameByNumber(const mxArray* a, int n) {
    if (a->cls != mxSTRUCT_CLASS || n < 0 || static_cast<size_t>(n) >= a->fields.size())
        return nullptr;
    // The pointer leads into the array's own field name, so it is good only as long as the array
    // lives.
    return a->fields[static_cast<size_t>(n)].first.c_str();
}

// The test host has the built-in classes only, no class of objects.
bool mxIsClass(const mxArray* a, const char* name) {
    // Indexed by class number, so the order must follow mxClassID exactly; a name out of place
    // would make a class answer to its neighbour's name.
    static const char* const names[] = {"unknown", "cell",           "struct", "logical", "char",
                                        "void",    "double",         "single", "int8",    "uint8",
                                        "int16",   "uint16",         "int32",  "uint32",  "int64",
                                        "uint64",  "function_handle"};
    const size_t cls = static_cast<size_t>(a->cls);
    return name && cls < sizeof names / sizeof names[0] && std::strcmp(names[cls], name) == 0;
}

void mxDestroyArray(mxArray* a) {
    if (!a) return;
    auto& h = host();
    // Only the array's owner may destroy it: an input, a held element or a dead handle is
    // counted and left alone.
    if (!testhost::isLive(a) || (h.inCall && !a->byPlugin) || a->parent) {
        ++record().array_faults;
        return;
    }
    // Destructions are counted only during a call, and within the tree only for arrays the plug-in
    // made, to set against arrays_created.
    testhost::freeTree(a, h.inCall ? &record().arrays_destroyed : nullptr);
}

namespace testhost {
namespace {

std::string formatted(const char* format, va_list args) {
    if (!format) return "";
    va_list again;
    // The first vsnprintf only measures and uses up args, so the second one needs a copy of its
    // own, taken before that.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    std::string text;
    if (n > 0) {
        // One byte more than the text, for the terminator vsnprintf writes; the last resize cuts
        // it off again. A negative length, meaning a format error, leaves the text empty.
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(&text[0], text.size(), format, again);
        text.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return text;
}

// Records the error first and throws after that, so an error the plug-in catches still appears in
// the events and in errors_raised. Between calls there is no call() to fill in the result, so it
// is done here on the stray record.
[[noreturn]] void endCall(const std::string& text, const std::string& id) {
    CallResult& r = record();
    ++r.errors_raised;
    r.events.push_back({EventKind::Error, text, id});
    if (!host().inCall) {
        r.ended_by_error = true;
        r.error = text;
        r.error_id = id;
        std::fprintf(stderr, "testhost: an error outside a call: %s\n", text.c_str());
    }
    throw CallEnded(text, id);
}

}  // namespace
}  // namespace testhost

int mexPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = testhost::formatted(format, args);
    va_end(args);
    // Taken before the text is moved into the event, since its size cannot be relied on
    // afterwards.
    const int n = static_cast<int>(text.size());
    record().events.push_back({testhost::EventKind::Print, std::move(text), ""});
    return n;
}

void mexWarnMsgTxt(const char* text) {
    // A warning without an identifier cannot be singled out, so this one is never turned into an
    // error.
    record().events.push_back({testhost::EventKind::Warning, text ? text : "", ""});
}

void mexWarnMsgIdAndTxt(const char* id, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = testhost::formatted(format, args);
    va_end(args);
    const std::string& asError = host().warningAsError;
    // endCall does not return, so a warning raised as an error is recorded as an error only.
    if (id && !asError.empty() && asError == id) testhost::endCall(text, id);
    record().events.push_back({testhost::EventKind::Warning, std::move(text), id ? id : ""});
}

void mexErrMsgTxt(const char* text) { testhost::endCall(text ? text : "", ""); }

void mexErrMsgIdAndTxt(const char* id, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = testhost::formatted(format, args);
    // Closed before endCall throws, as nothing after that call runs.
    va_end(args);
    testhost::endCall(text, id ? id : "");
}

// The test host has no functions of its own to call: every call fails, as for an unknown name.
int mexCallMATLAB(int, mxArray*[], int, mxArray*[], const char*) { return 1; }

int mexAtExit(void (*fn)(void)) {
    auto& fns = host().atExit;
    // A plug-in may register its function on every call; it is kept once, so unloadPlugins runs it
    // once. A null function is ignored.
    if (fn && std::find(fns.begin(), fns.end(), fn) == fns.end()) fns.push_back(fn);
    return 0;
}

}  // extern "C"

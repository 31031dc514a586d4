/*
 * Turns a dense or sparse matrix view into the 32-bit column arrays of a MilpProblem. Packing
 * starts by releasing what the buffers hold, sends the view down the dense or sparse route, and
 * publishes pointers in the problem only once that route succeeds; a failed route may stop with
 * some buffers taken, and the caller releases them. The buffers own the memory while the problem
 * merely points into it, so both must be released together, through the same allocator.
 */
#include "milp/constraint_matrix.h"

#include <initializer_list>
#include <limits>

namespace korvane {

namespace {

constexpr int64_t kMaxEntries = std::numeric_limits<int32_t>::max();

// Does not test for failure: null also answers an empty request, so callers must judge it against
// the count.
template <class T>
T* take(Allocator& alloc, int64_t count) {
    return static_cast<T*>(alloc.allocate(static_cast<size_t>(count), sizeof(T)));
}

PackStatus packDense(const MatrixView& a, PackedBuffers& own, Allocator& alloc) {
    const int64_t m = a.rows, n = a.cols;
    own.matbeg = take<int32_t>(alloc, n);
    own.matcnt = take<int32_t>(alloc, n);
    if (!own.matbeg || !own.matcnt) return PackStatus::NoMemory;

    int64_t total = 0;
    for (int64_t j = 0; j < n; ++j) {
        const double* col = a.values + static_cast<size_t>(j) * static_cast<size_t>(m);
        int64_t count = 0;
        for (int64_t i = 0; i < m; ++i)
            if (orderedNonzero(col[i])) ++count;
        total += count;
        // Tested before the narrowing casts below, so start and count both fit in 32 bits.
        if (total > kMaxEntries) return PackStatus::TooManyEntries;
        // The start is the total before this column: counts 1, 0, 1 give starts 0, 1, 1, an empty
        // column sharing its successor's start.
        own.matbeg[j] = static_cast<int32_t>(total - count);
        own.matcnt[j] = static_cast<int32_t>(count);
    }

    own.matind = take<int32_t>(alloc, total);
    own.matval = take<double>(alloc, total);
    if (total > 0 && (!own.matind || !own.matval)) return PackStatus::NoMemory;

    int64_t p = 0;
    for (int64_t j = 0; j < n; ++j) {
        const double* col = a.values + static_cast<size_t>(j) * static_cast<size_t>(m);
        for (int64_t i = 0; i < m; ++i) {
            // Must be the same test as in the counting pass, or p would overrun the buffers or
            // leave the starts wrong.
            if (!orderedNonzero(col[i])) continue;
            own.matind[p] = static_cast<int32_t>(i);
            own.matval[p] = col[i];
            ++p;
        }
    }
    return PackStatus::Ok;
}

PackStatus packSparse(const MatrixView& a, PackedBuffers& own, Allocator& alloc) {
    const int64_t n = a.cols;
    const int64_t* jc = a.colStarts;
    // The column starts are checked first; the row indices as they are copied, in one pass.
    if (jc[0] != 0) return PackStatus::BadSparse;
    for (int64_t j = 0; j < n; ++j)
        if (jc[j + 1] < jc[j]) return PackStatus::BadSparse;
    // With starts rising from 0, the last is the largest, so this one limit check covers every
    // narrowed start and count.
    const int64_t entries = jc[n];
    if (entries > kMaxEntries) return PackStatus::TooManyEntries;

    own.matbeg = take<int32_t>(alloc, n + 1);
    own.matcnt = take<int32_t>(alloc, n);
    own.matind = take<int32_t>(alloc, entries);
    if (!own.matbeg || !own.matcnt || (entries > 0 && !own.matind)) return PackStatus::NoMemory;

    for (int64_t j = 0; j < n; ++j) {
        own.matbeg[j] = static_cast<int32_t>(jc[j]);
        own.matcnt[j] = static_cast<int32_t>(jc[j + 1] - jc[j]);
    }
    own.matbeg[n] = static_cast<int32_t>(entries);
    bool inRange = true;
    for (int64_t p = 0; p < entries; ++p) {
        const int64_t i = a.rowIndex[p];
        inRange = inRange && i >= 0 && i < a.rows;
        // An out-of-range index may be altered by the cast, but the status then makes the caller
        // discard the buffer.
        own.matind[p] = static_cast<int32_t>(i);
    }
    return inRange ? PackStatus::Ok : PackStatus::BadSparse;
}

}  // namespace

// Applies the sparse route's tests without allocating. Row indices are only range-checked, so
// unsorted or repeated ones within a column pass.
PackStatus checkMatrix(const MatrixView& a) {
    if (!a.sparse()) return PackStatus::Ok;
    const int64_t* jc = a.colStarts;
    if (jc[0] != 0) return PackStatus::BadSparse;
    for (int64_t j = 0; j < a.cols; ++j)
        if (jc[j + 1] < jc[j]) return PackStatus::BadSparse;
    if (jc[a.cols] > kMaxEntries) return PackStatus::TooManyEntries;
    for (int64_t p = 0; p < jc[a.cols]; ++p)
        if (a.rowIndex[p] < 0 || a.rowIndex[p] >= a.rows) return PackStatus::BadSparse;
    return PackStatus::Ok;
}

PackStatus packConstraintMatrix(const MatrixView& a, MilpProblem& problem, PackedBuffers& own,
                                Allocator& alloc) {
    releaseConstraintMatrix(problem, own, alloc);
    const PackStatus status = a.sparse() ? packSparse(a, own, alloc) : packDense(a, own, alloc);
    if (status != PackStatus::Ok) {
        releaseConstraintMatrix(problem, own, alloc);
        return status;
    }
    problem.matbeg = own.matbeg;
    problem.matcnt = own.matcnt;
    problem.matind = own.matind;
    // Sparse values are borrowed, so they must outlive the problem's use of them; own.matval stays
    // null and release never frees them.
    problem.matval = a.sparse() ? a.values : own.matval;
    return PackStatus::Ok;
}

void releaseConstraintMatrix(MilpProblem& problem, PackedBuffers& own, Allocator& alloc) {
    for (void* block : {static_cast<void*>(own.matbeg), static_cast<void*>(own.matcnt),
                        static_cast<void*>(own.matind), static_cast<void*>(own.matval)})
        if (block) alloc.release(block);
    // Forgetting the freed pointers is what makes a second call harmless.
    own = PackedBuffers();
    problem.matbeg = nullptr;
    problem.matcnt = nullptr;
    problem.matind = nullptr;
    problem.matval = nullptr;
}

const char* packStatusMessage(PackStatus status) {
    switch (status) {
        case PackStatus::Ok:
            return "";
        case PackStatus::TooManyEntries:
            return "A has more than 2147483647 stored entries.";
        case PackStatus::BadSparse:
            return "A is not a well-formed sparse matrix.";
        case PackStatus::NoMemory:
            return "Out of memory while packing A.";
    }
    return "";
}

}  // namespace korvane

// Packing of the constraint matrix into the column-compressed form the solver layer takes:
// matbeg, matcnt, matind and matval of a MilpProblem.
//
// A dense matrix is scanned twice (count, then fill) into four exactly sized buffers of its
// own; only elements that compare unequal to 0 are stored, so zeros, negative zeros and NaNs
// are left out. A sparse matrix hands on every entry it stores, whatever the value: its values
// are used in place, while its 64-bit column starts and row indices are narrowed into own
// 32-bit buffers (the solver layer's index width).
#ifndef MILP_CONSTRAINT_MATRIX_H
#define MILP_CONSTRAINT_MATRIX_H

#include <cstddef>
#include <cstdint>

#include "milp/milp_problem.h"

namespace korvane {

// The test both the packing and the listing apply to a coefficient: an ordered comparison with
// 0, so that 0, -0 and NaN all fail it while infinities pass.
inline bool orderedNonzero(double v) { return v < 0.0 || v > 0.0; }

// A read-only view of A, either dense (column-major values, rows * cols of them) or sparse
// (colStarts of cols + 1 entries, 0-based rowIndex and values, as the host stores them).
struct MatrixView {
    int64_t rows = 0;
    int64_t cols = 0;
    const double* values = nullptr;
    const int64_t* colStarts = nullptr;  // null for a dense matrix
    const int64_t* rowIndex = nullptr;

    bool sparse() const { return colStarts != nullptr; }
    static MatrixView dense(int64_t m, int64_t n, const double* data) {
        return MatrixView{m, n, data, nullptr, nullptr};
    }
};

// Where the packing takes its buffers from; the plug-in points it at the host allocator.
// allocate returns zero-filled memory, or null for an empty request.
class Allocator {
  public:
    virtual ~Allocator() = default;
    virtual void* allocate(size_t count, size_t size) = 0;
    virtual void release(void* block) = 0;
};

// The buffers the packing took, to be given back by releaseConstraintMatrix.
struct PackedBuffers {
    int32_t* matbeg = nullptr;
    int32_t* matcnt = nullptr;
    int32_t* matind = nullptr;
    double* matval = nullptr;  // dense only; a sparse matrix lends its values
};

enum class PackStatus {
    Ok,
    TooManyEntries,  // more stored entries than a 32-bit position can reach
    BadSparse,       // column starts or row indices out of order or range
    NoMemory,        // the allocator gave nothing for a non-empty request
};

// The checks that need no pass over a dense matrix's values: for a sparse matrix, column
// starts from 0 and never falling, row indices in range, and no more entries than a 32-bit
// position reaches. Ok for any dense matrix.
PackStatus checkMatrix(const MatrixView& a);

// Fills the four matrix members of problem from a (a.cols columns, a.rows rows). On any
// status but Ok, the members are left null and whatever was taken is already released.
PackStatus packConstraintMatrix(const MatrixView& a, MilpProblem& problem, PackedBuffers& own,
                                Allocator& alloc);

// Releases what the packing took, in the order matbeg, matcnt, matind, matval, each only when
// held, and clears the matrix members of problem. Safe to call again.
void releaseConstraintMatrix(MilpProblem& problem, PackedBuffers& own, Allocator& alloc);

// The message the plug-in raises for a status other than Ok.
const char* packStatusMessage(PackStatus status);

}  // namespace korvane

#endif

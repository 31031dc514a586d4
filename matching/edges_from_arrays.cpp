/*
 * Turns adjacency matrices and edge lists into one flat table of 1-based (lower, higher) vertex
 * pairs. Each builder scans its input once to reject bad entries and count edges, then allocates
 * from that count and fills the table in a second scan. A dense matrix can be walked directly in
 * the final order, while sparse and list input goes through a shared counting sort that also
 * removes repeats. The output is emptied at the start and receives a table only in the last step,
 * so a fault leaves it empty. One stop counter runs through the scans and sorts of a call.
 */
#include "matching/edges_from_arrays.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "matching/owned_table.h"

namespace talvisk {

namespace {

// Bucket counts in at[0 .. buckets - 1] become the buckets' first slots.
void CountsToStarts(int64_t* at, int64_t buckets) {
    // A running sum replaces each count, so counts {2, 0, 3} become {0, 2, 2}; an empty bucket
    // shares its start with the next one.
    for (int64_t s = 0, sum = 0; s < buckets; ++s) {
        const int64_t c = at[s];
        at[s] = sum;
        sum += c;
    }
}

// Looks at the stop flag every 65536 calls, so that an inner loop can ask at every step.
class StopCheck {
  public:
    explicit StopCheck(const volatile int* flag) : flag_(flag) {}
    bool operator()() {
        // A null flag returns before counting. Otherwise the flag is read only when the low 16
        // bits of the counter reach zero, first on call 65536; unsigned wraparound keeps that
        // rhythm.
        if (flag_ == nullptr || (++count_ & 0xFFFF) != 0) return false;
        return *flag_ != 0;
    }

  private:
    const volatile int* flag_;
    uint32_t count_ = 0;
};

// Faults that belong to no single entry, such as TooLarge or OutOfMemory, keep row and column at
// 0, which no 1-based position uses.
ArrayFaultAt Fault(ArrayFault fault, int64_t row = 0, int64_t column = 0, double value = 0) {
    ArrayFaultAt at;
    at.fault = fault;
    at.row = row;
    at.column = column;
    at.value = value;
    return at;
}

// The old table is released with free, so ends must be null or a block from the malloc family when
// a builder is called.
void Clear(MatchingEdges* out) {
    std::free(out->ends);
    out->ends = nullptr;
    out->count = 0;
    out->vertex_count = 0;
}

// Sorts count pairs (lower, higher), 1-based vertices up to n, into the numbering order (lower
// ascending, higher descending) and drops repeats. Two stable counting passes: linear in n and
// the pair count. Returns the number of distinct pairs, -1 when memory runs out, -2 when
// stopped.
int64_t Canonical(int32_t* pairs, int64_t count, int64_t n, StopCheck& stopped) {
    // Nothing to sort, so the n + 2 slots, whose size depends on the vertex count and not on the
    // pairs, are not allocated.
    if (count == 0) return 0;
    Owned<int32_t> scratch = Take<int32_t>(2 * count);
    Owned<int64_t> slot = Take<int64_t>(n + 2);
    if (!scratch || !slot) return -1;
    int32_t* tmp = scratch.get();
    int64_t* at = slot.get();

    // By higher end, descending: bucket n + 1 - higher.
    std::memset(at, 0, static_cast<size_t>(n + 2) * sizeof(int64_t));
    // With n = 3, the pairs (1,2), (1,3), (1,2) fall into buckets 2, 1, 2, so this pass yields
    // (1,3), (1,2), (1,2). The second pass keeps that order, and dropping the repeat returns 2.
    for (int64_t e = 0; e < count; ++e) ++at[n + 1 - pairs[2 * e + 1]];
    CountsToStarts(at, n + 2);
    for (int64_t e = 0; e < count; ++e) {
        if (stopped()) return -2;
        // Taking the slot and advancing it places equal keys in arrival order. That stability is
        // what lets the second pass preserve the work of the first.
        const int64_t k = at[n + 1 - pairs[2 * e + 1]]++;
        tmp[2 * k] = pairs[2 * e];
        tmp[2 * k + 1] = pairs[2 * e + 1];
    }
    // Then by lower end, ascending; stability keeps the higher ends descending.
    std::memset(at, 0, static_cast<size_t>(n + 2) * sizeof(int64_t));
    for (int64_t e = 0; e < count; ++e) ++at[tmp[2 * e]];
    CountsToStarts(at, n + 2);
    for (int64_t e = 0; e < count; ++e) {
        // Stopping here leaves pairs partly overwritten, so a caller must discard the table on a
        // negative result.
        if (stopped()) return -2;
        const int64_t k = at[tmp[2 * e]]++;
        pairs[2 * k] = tmp[2 * e];
        pairs[2 * k + 1] = tmp[2 * e + 1];
    }
    int64_t kept = 0;
    // Sorting has made repeats adjacent, so comparing with the last kept pair is enough.
    // Compacting in place works because kept never passes e.
    for (int64_t e = 0; e < count; ++e) {
        if (kept > 0 && pairs[2 * kept - 2] == pairs[2 * e] &&
            pairs[2 * kept - 1] == pairs[2 * e + 1])
            continue;
        pairs[2 * kept] = pairs[2 * e];
        pairs[2 * kept + 1] = pairs[2 * e + 1];
        ++kept;
    }
    return kept;
}

// Takes the table by value: a refusal frees it on return, while release passes ownership to out.
// The size test comes before the narrowing of vertex_count to 32 bits.
ArrayFaultAt Finish(Owned<int32_t> pairs, int64_t count, int64_t vertex_count, MatchingEdges* out) {
    if (!FitsMatching(vertex_count, count)) return Fault(ArrayFault::TooLarge);
    out->ends = pairs.release();
    out->count = count;
    out->vertex_count = static_cast<int32_t>(vertex_count);
    return ArrayFaultAt();
}

// Negative zero counts as zero, but a NaN compares as nonzero, so the builders test IsNaN before
// relying on this.
bool Nonzero(double v) { return v != 0; }
bool Nonzero(uint8_t v) { return v != 0; }
bool IsNaN(double v) { return std::isnan(v); }
bool IsNaN(uint8_t) { return false; }

// Symmetry means matching zero patterns, not equal values: 2 opposite 5 is accepted as one edge.
template <class T>
ArrayFaultAt Dense(int64_t order, const T* a, int64_t vertex_count, MatchingEdges* out,
                   StopCheck stopped) {
    Clear(out);
    // A count below order, negative ones included, is raised to order so that each matrix row has
    // a vertex.
    if (vertex_count < order) vertex_count = order;
    if (vertex_count > kMaxMatchingVertices) return Fault(ArrayFault::TooLarge);
    // First pass: NaN and symmetry, column by column, and the edge count.
    int64_t count = 0;
    for (int64_t j = 0; j < order; ++j) {
        for (int64_t i = 0; i <= j; ++i) {
            if (stopped()) return Fault(ArrayFault::Interrupted);
            const T upper = a[i + j * order];
            if (IsNaN(upper)) return Fault(ArrayFault::NotANumber, i + 1, j + 1);
            // The diagonal is checked for NaN but is otherwise ignored, since it could only
            // describe loops.
            if (i == j) continue;
            const T lower = a[j + i * order];
            if (IsNaN(lower)) return Fault(ArrayFault::NotANumber, j + 1, i + 1);
            if (Nonzero(upper) != Nonzero(lower)) {
                // The position reported is that of the nonzero entry of the two, not of its zero
                // mirror.
                return Nonzero(upper) ? Fault(ArrayFault::NotSymmetric, i + 1, j + 1)
                                      : Fault(ArrayFault::NotSymmetric, j + 1, i + 1);
            }
            if (Nonzero(upper)) ++count;
        }
    }
    if (!FitsMatching(vertex_count, count)) return Fault(ArrayFault::TooLarge);
    Owned<int32_t> pairs = Take<int32_t>(2 * count);
    if (!pairs) return Fault(ArrayFault::OutOfMemory);
    // Row i's higher neighbours from the last column back: already the numbering order.
    int64_t e = 0;
    // Symmetry is already proven, so only the upper triangle is read. A full matrix of order 3
    // gives (1,3), (1,2), (2,3), with no sort and no repeats to drop.
    for (int64_t i = 0; i < order; ++i) {
        for (int64_t j = order - 1; j > i; --j) {
            if (stopped()) return Fault(ArrayFault::Interrupted);
            if (!Nonzero(a[i + j * order])) continue;
            pairs[2 * e] = static_cast<int32_t>(i + 1);
            pairs[2 * e + 1] = static_cast<int32_t>(j + 1);
            ++e;
        }
    }
    return Finish(std::move(pairs), count, vertex_count, out);
}

// Row indices may come in any order within a column, and repeated entries collapse, because both
// lists are sorted and stripped before they are compared.
template <class T>
ArrayFaultAt Sparse(int64_t order, const int64_t* jc, const int64_t* ir, const T* values,
                    int64_t vertex_count, MatchingEdges* out, StopCheck stopped) {
    Clear(out);
    if (vertex_count < order) vertex_count = order;
    if (vertex_count > kMaxMatchingVertices) return Fault(ArrayFault::TooLarge);
    // Entries above the diagonal and those below it (as their transposes) go into two lists;
    // the matrix is symmetric exactly when the two lists hold the same pairs.
    int64_t above = 0, below = 0;
    for (int64_t j = 0; j < order; ++j) {
        for (int64_t p = jc[j]; p < jc[j + 1]; ++p) {
            if (stopped()) return Fault(ArrayFault::Interrupted);
            if (IsNaN(values[p])) return Fault(ArrayFault::NotANumber, ir[p] + 1, j + 1);
            if (!Nonzero(values[p])) continue;
            if (ir[p] < j) ++above;
            if (ir[p] > j) ++below;
        }
    }
    // These counts still include repeated entries. Testing them here bounds the sizes of both
    // allocations below.
    if (!FitsMatching(vertex_count, above) || !FitsMatching(vertex_count, below))
        return Fault(ArrayFault::TooLarge);
    Owned<int32_t> upper = Take<int32_t>(2 * above);
    Owned<int32_t> lower = Take<int32_t>(2 * below);
    if (!upper || !lower) return Fault(ArrayFault::OutOfMemory);
    int64_t u = 0, l = 0;
    for (int64_t j = 0; j < order; ++j) {
        for (int64_t p = jc[j]; p < jc[j + 1]; ++p) {
            // This must skip exactly what the counting scan skipped, because the two lists were
            // sized from its totals.
            if (!Nonzero(values[p]) || ir[p] == j) continue;
            // Only the chosen list's index advances. Row 4, column 1 (0-based) lies below the
            // diagonal and is stored in lower as (2, 5).
            int32_t* to = ir[p] < j ? &upper[2 * u++] : &lower[2 * l++];
            const int64_t lo = ir[p] < j ? ir[p] : j;
            const int64_t hi = ir[p] < j ? j : ir[p];
            to[0] = static_cast<int32_t>(lo + 1);
            to[1] = static_cast<int32_t>(hi + 1);
        }
    }
    const int64_t ucount = Canonical(upper.get(), above, vertex_count, stopped);
    // A failure in the first sort is passed on as lcount, so the second sort is not started.
    const int64_t lcount =
        ucount < 0 ? ucount : Canonical(lower.get(), below, vertex_count, stopped);
    if (ucount == -2 || lcount == -2) return Fault(ArrayFault::Interrupted);
    if (ucount < 0 || lcount < 0) return Fault(ArrayFault::OutOfMemory);
    // Both lists are in the same order; the first pair that one has and the other lacks is
    // the entry to name.
    int64_t a = 0, b = 0;
    // With upper (1,3), (1,2) and lower (1,3), the first step advances both; lower is then used
    // up, so the fault names row 1, column 2.
    while (a < ucount || b < lcount) {
        if (a < ucount && b < lcount && upper[2 * a] == lower[2 * b] &&
            upper[2 * a + 1] == lower[2 * b + 1]) {
            ++a;
            ++b;
            continue;
        }
        // Which pair comes first in numbering order: lower end ascending, higher descending.
        bool upper_first = b >= lcount;
        if (a < ucount && b < lcount) {
            upper_first = upper[2 * a] != lower[2 * b] ? upper[2 * a] < lower[2 * b]
                                                       : upper[2 * a + 1] > lower[2 * b + 1];
        }
        if (upper_first) return Fault(ArrayFault::NotSymmetric, upper[2 * a], upper[2 * a + 1]);
        // Pairs in lower were stored transposed, so the ends are swapped back to give the entry's
        // real row and column.
        return Fault(ArrayFault::NotSymmetric, lower[2 * b + 1], lower[2 * b]);
    }
    // The lists are now known to be identical, so either could serve; lower is freed on return.
    return Finish(std::move(upper), ucount, vertex_count, out);
}

}  // namespace

ArrayFaultAt EdgesFromDense(int64_t order, const double* a, int64_t vertex_count,
                            MatchingEdges* out, const volatile int* stop) {
    return Dense(order, a, vertex_count, out, StopCheck(stop));
}
ArrayFaultAt EdgesFromDense(int64_t order, const uint8_t* a, int64_t vertex_count,
                            MatchingEdges* out, const volatile int* stop) {
    return Dense(order, a, vertex_count, out, StopCheck(stop));
}
ArrayFaultAt EdgesFromSparse(int64_t order, const int64_t* jc, const int64_t* ir,
                             const double* values, int64_t vertex_count, MatchingEdges* out,
                             const volatile int* stop) {
    return Sparse(order, jc, ir, values, vertex_count, out, StopCheck(stop));
}
ArrayFaultAt EdgesFromSparse(int64_t order, const int64_t* jc, const int64_t* ir,
                             const uint8_t* values, int64_t vertex_count, MatchingEdges* out,
                             const volatile int* stop) {
    return Sparse(order, jc, ir, values, vertex_count, out, StopCheck(stop));
}

ArrayFaultAt EdgesFromList(int64_t rows, const double* list, int64_t vertex_count,
                           MatchingEdges* out, const volatile int* stop) {
    Clear(out);
    StopCheck stopped(stop);
    const bool given = vertex_count >= 0;
    if (given && vertex_count > kMaxMatchingVertices) return Fault(ArrayFault::TooLarge);
    int64_t largest = 0, count = 0;
    for (int64_t c = 0; c < 2; ++c) {
        for (int64_t r = 0; r < rows; ++r) {
            if (stopped()) return Fault(ArrayFault::Interrupted);
            const double v = list[r + c * rows];
            // Finiteness is tested first, then range and wholeness, so 0, 2.5, NaN and infinity
            // are all BadIndex. Column 1 is scanned completely before column 2, which decides
            // which bad entry is named.
            if (!std::isfinite(v) || v < 1 || std::trunc(v) != v)
                return Fault(ArrayFault::BadIndex, r + 1, c + 1, v);
            if (given && v > static_cast<double>(vertex_count))
                return Fault(ArrayFault::OutOfRange, r + 1, c + 1, v);
            // Matters when no count was given; it keeps the later casts to int32_t in range.
            if (v > static_cast<double>(kMaxMatchingVertices)) return Fault(ArrayFault::TooLarge);
            if (v > static_cast<double>(largest)) largest = static_cast<int64_t>(v);
        }
    }
    for (int64_t r = 0; r < rows; ++r)
        if (list[r] != list[r + rows]) ++count;
    // Loops still raise the largest number: a lone row (5, 5) gives five vertices and no edges.
    if (!given) vertex_count = largest;
    Owned<int32_t> pairs = Take<int32_t>(2 * count);
    if (!pairs) return Fault(ArrayFault::OutOfMemory);
    int64_t e = 0;
    for (int64_t r = 0; r < rows; ++r) {
        const auto a = static_cast<int32_t>(list[r]);
        const auto b = static_cast<int32_t>(list[r + rows]);
        if (a == b) continue;  // a loop never joins a matching
        // Ordering the ends makes (2, 7) and (7, 2) the same pair, so the sort can drop one as a
        // repeat.
        pairs[2 * e] = a < b ? a : b;
        pairs[2 * e + 1] = a < b ? b : a;
        ++e;
    }
    const int64_t kept = Canonical(pairs.get(), count, vertex_count, stopped);
    if (kept == -2) return Fault(ArrayFault::Interrupted);
    if (kept < 0) return Fault(ArrayFault::OutOfMemory);
    return Finish(std::move(pairs), kept, vertex_count, out);
}

}  // namespace talvisk

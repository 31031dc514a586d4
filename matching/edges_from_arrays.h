// Graphs held in arrays (an adjacency matrix or an edge list) as the matching's edge sequence.
//
// Every form gives the same canonical sequence for the same simple graph: repeated edges and
// both orientations of an edge count once, loops are dropped, and edges come in the order a
// graph file gives when each vertex lists its neighbours in ascending order. That file, read
// and matched, yields the same mate table as the sequence.
#ifndef MATCHING_EDGES_FROM_ARRAYS_H
#define MATCHING_EDGES_FROM_ARRAYS_H

#include <cstdint>

#include "matching/matching_edges.h"

namespace talvisk {

enum class ArrayFault {
    None,
    OutOfMemory,
    NotSymmetric,  // A(row, column) is nonzero and A(column, row) is zero
    NotANumber,    // A(row, column) is NaN
    BadIndex,      // edge list entry (row, column) is not a positive integer (value)
    OutOfRange,    // edge list entry (row, column) names a vertex above the vertex count
    TooLarge,      // more vertices or edges than the matching's 32-bit numbers hold
    Interrupted,   // *stop became nonzero
};

// Where a fault was found: 1-based row and column of the input array, and the value there.
struct ArrayFaultAt {
    ArrayFault fault = ArrayFault::None;
    int64_t row = 0;
    int64_t column = 0;
    double value = 0;
};

// Each builder watches *stop, when given, and gives up with Interrupted once it is nonzero.
//
// A dense order-by-order matrix, column-major; an entry is an edge when nonzero. The graph has
// vertex_count vertices (at least order; those above order are isolated).
ArrayFaultAt EdgesFromDense(int64_t order, const double* a, int64_t vertex_count,
                            MatchingEdges* out, const volatile int* stop = nullptr);
ArrayFaultAt EdgesFromDense(int64_t order, const uint8_t* a, int64_t vertex_count,
                            MatchingEdges* out, const volatile int* stop = nullptr);
// A sparse order-by-order matrix: column starts jc (order + 1), row indices ir (0-based) and
// the stored values (an entry stored as 0 is no edge).
ArrayFaultAt EdgesFromSparse(int64_t order, const int64_t* jc, const int64_t* ir,
                             const double* values, int64_t vertex_count, MatchingEdges* out,
                             const volatile int* stop = nullptr);
ArrayFaultAt EdgesFromSparse(int64_t order, const int64_t* jc, const int64_t* ir,
                             const uint8_t* values, int64_t vertex_count, MatchingEdges* out,
                             const volatile int* stop = nullptr);
// A rows-by-2 edge list, column-major (column 1 then column 2). A negative vertex_count takes
// the largest vertex number in the list.
ArrayFaultAt EdgesFromList(int64_t rows, const double* list, int64_t vertex_count,
                           MatchingEdges* out, const volatile int* stop = nullptr);

// The vertex count the matching can take, and the edge count for that many vertices.
constexpr int64_t kMaxMatchingVertices = INT32_MAX - 2;
inline bool FitsMatching(int64_t vertices, int64_t edges) {
    return vertices <= kMaxMatchingVertices && vertices + 2 * edges + 1 <= INT32_MAX;
}

}  // namespace talvisk

#endif

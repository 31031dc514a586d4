// The matching's input as a flat edge sequence: what the searches need of a graph, in the order
// they number its edges. A graph file can be read straight into it, without the graph store.
#ifndef MATCHING_MATCHING_EDGES_H
#define MATCHING_MATCHING_EDGES_H

#include <cstdint>
#include <cstdlib>

#include "matching/graph.h"

namespace talvisk {

// Edge e is {ends[2e], ends[2e + 1]} with 1 <= ends[2e] < ends[2e + 1] <= vertex_count. The
// order is the numbering order: lower ends ascending, and under one lower end the order of that
// vertex's list in the graph store (most recently inserted first). Only the edge's listing
// under its lower end counts, so loops and edges seen only from their higher end are absent.
struct MatchingEdges {
    MatchingEdges() = default;
    MatchingEdges(const MatchingEdges&) = delete;
    MatchingEdges& operator=(const MatchingEdges&) = delete;
    ~MatchingEdges() { std::free(ends); }

    int32_t vertex_count = 0;
    int64_t count = 0;
    int32_t* ends = nullptr;  // malloc'ed, 2 * count entries
};

enum class MatchingFault {
    None,
    OutOfMemory,  // a working table could not be had
    BadGraph,     // null, a negative n, a half-edge naming a vertex above n, a list shorter
                  // than its degree, or more labels than 32-bit integers hold
    Internal,     // the searches' own bookkeeping broke; reported instead of running past a table
    Stopped,      // the caller's stop flag was raised
};

// The edge sequence of g into *out (emptied first). g is only read; on a fault *out is empty.
MatchingFault EdgesFromGraph(const Vertex* g, MatchingEdges* out);

}  // namespace talvisk

#endif

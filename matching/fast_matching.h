// A maximum-cardinality matching without the exact procedure's promise about which one:
// Karp-Sipser's greedy start, then Edmonds' search from each vertex still unmatched, with
// blossoms contracted through union-find (Gabow's bases) and every tree of a failed search
// dropped for good (no augmenting path can pass through a Hungarian tree).
//
// Time: linear for the greedy start; each search costs the edges of the tree it grows, times
// the inverse Ackermann factor of the union-find, so at most O(n m alpha) over the run and far
// less where the greedy start leaves few vertices free. Space: linear in n + m.
#ifndef MATCHING_FAST_MATCHING_H
#define MATCHING_FAST_MATCHING_H

#include "matching/matching_edges.h"
#include "matching/max_cardinality_matching.h"

namespace talvisk {

enum class FastMatchingStatus {
    Ok,
    OutOfMemory,
    BadGraph,     // an edge end outside 1..vertex_count, or a negative vertex count
    Interrupted,  // *stop became nonzero; nothing is returned
};

// A maximum matching of the graph of edges (any orientation, repeats and loops allowed) as a
// mate table, or null with *status saying why. stop, when given, is watched throughout.
MateTable FastMaximumMatching(const MatchingEdges& edges, const volatile int* stop,
                              FastMatchingStatus* status);

}  // namespace talvisk

#endif

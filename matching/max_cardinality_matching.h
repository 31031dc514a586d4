// Maximum-cardinality matching: Edmonds' blossom method in Gabow's labelling form, without
// shrinking blossoms.
//
// The run builds its own incidence lists from the Graph, matches greedily, then searches once
// from every vertex still unmatched when its turn comes (ascending number). Outer vertices carry
// either a vertex label (the outer vertex whose scan reached them) or an edge label (the edge
// whose discovery made them outer); edge labels start at n + 2 and step by 2, so one table holds
// both. Vertex 0 is the sentinel that ends every alternating path.
//
// The mate table is fully determined by that procedure: the same Graph (same list orders) always
// gives the same table, vertex for vertex. Space is linear in n + E; time is at most
// proportional to n times (n + E) in the searches, plus near-linear bookkeeping.
#ifndef MATCHING_MAX_CARDINALITY_MATCHING_H
#define MATCHING_MAX_CARDINALITY_MATCHING_H

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "matching/graph.h"
#include "matching/matching_edges.h"

namespace talvisk {

struct MateDeleter {
    void operator()(int32_t* mate) const { std::free(mate); }
};
// n + 1 slots: slot v holds the vertex matched with v, 0 when v is unmatched; slot 0 is 0.
using MateTable = std::unique_ptr<int32_t[], MateDeleter>;

// The mate table of g, or null with *fault set (when fault is given). g is only read. Every
// working table is released before the call returns, whatever the outcome. When stop is given
// and *stop turns nonzero, the searches end within a few thousand edge scans and the call
// returns null with Stopped.
MateTable MaxCardinalityMatching(const Vertex* g, MatchingFault* fault = nullptr,
                                 const volatile int* stop = nullptr);
// The same table from g's edge sequence (see EdgesFromGraph); a sequence that breaks its own
// rules is BadGraph. The run reads edges.ends in place as its table of edge ends (no copy).
MateTable MaxCardinalityMatching(const MatchingEdges& edges, MatchingFault* fault = nullptr,
                                 const volatile int* stop = nullptr);

}  // namespace talvisk

#endif

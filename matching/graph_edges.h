// Private to the toolkit: InsertEdge in two steps, for readers that take many edges at once.
// Taking the block and linking it apart lets a reader fetch the vertex entries and list heads
// that the link will touch while it parses the next records.
#ifndef MATCHING_GRAPH_EDGES_H
#define MATCHING_GRAPH_EDGES_H

#include <cstdint>

#include "matching/graph.h"

namespace talvisk {

// The block for one more edge {u, v} of g with weight w: both halves filled in (to, weight,
// twin), u's half first, neither yet in a list. Null when the heap cannot supply it. The block
// belongs to g from here on, linked or not, and goes with ReleaseGraph.
HalfEdge* TakeEdgeBlock(Graph g, int32_t u, int32_t v, int32_t w);

// count consecutive blocks (count > 0) for a reader that lays out many edges at once: both
// halves of every block are left for the caller to fill in and link, u's half first as
// TakeEdgeBlock does. Null when the heap cannot supply them. Like TakeEdgeBlock's, the blocks
// belong to g from here on.
HalfEdge* TakeEdgeBlocks(Graph g, int64_t count);

// Puts the halves of a block from TakeEdgeBlock at the heads of u's and v's lists, exactly as
// InsertEdge does.
inline void LinkEdgeBlock(Graph g, HalfEdge* pair, int32_t u, int32_t v) {
    HalfEdge* a = &pair[0];
    HalfEdge* b = &pair[1];
    a->pred = nullptr;
    a->succ = g[u].adj;
    if (a->succ != nullptr) a->succ->pred = a;
    g[u].adj = a;
    ++g[u].degree;
    b->pred = nullptr;
    b->succ = g[v].adj;
    if (b->succ != nullptr) b->succ->pred = b;
    g[v].adj = b;
    ++g[v].degree;
}

}  // namespace talvisk

#endif

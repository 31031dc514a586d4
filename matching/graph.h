// The graph store: a 1-based table of vertices, each with a doubly linked list of half-edges.
// Every undirected edge is two twin half-edges allocated together in one block.
#ifndef MATCHING_GRAPH_H
#define MATCHING_GRAPH_H

#include <cstdint>
#include <memory>

namespace talvisk {

struct HalfEdge {
    int32_t to;      // vertex at the other end
    int32_t weight;  // both halves carry the same value
    HalfEdge* succ;  // next in the same list, null at the end
    HalfEdge* pred;  // previous in the same list, null at the head
    HalfEdge* twin;  // the other half of the same edge
};

struct Vertex {
    int32_t degree;  // in entry 0: the vertex count n
    int32_t label;
    int32_t xpos;
    int32_t ypos;
    HalfEdge* adj;  // head of the adjacency list, null when empty
};

// A table of n + 1 vertices; entry 0's degree holds n.
using Graph = Vertex*;

// Vertex count of g (its header entry).
inline int32_t VertexCount(const Vertex* g) { return g[0].degree; }

// n isolated vertices labelled 1..n. Null when n is negative or the table cannot be had.
Graph CreateGraph(int32_t n);
// Adds the edge {u, v} with weight w at the heads of both lists. False, with g unchanged,
// when the heap cannot supply the block.
bool InsertEdge(Graph g, int32_t u, int32_t v, int32_t w);
// The most recent half-edge in u's list whose to is v, or null.
HalfEdge* LocateEdge(Graph g, int32_t u, int32_t v);
// Removes the edge of which h is either half; 1 when removed, 0 when h is null.
int32_t DeleteEdge(Graph g, HalfEdge* h);
int32_t EdgeCount(const Vertex* g);
// A copy with the same edges, weights and coordinates, labels 1..n, loops dropped. Null when
// the heap cannot supply it (nothing is left allocated).
Graph CloneGraph(const Vertex* g);
// Releases the table and every edge block; null is ignored.
void ReleaseGraph(Graph g);

struct GraphDeleter {
    void operator()(Vertex* g) const { ReleaseGraph(g); }
};
using GraphPtr = std::unique_ptr<Vertex, GraphDeleter>;

}  // namespace talvisk

#endif

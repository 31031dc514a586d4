#include "matching/graph.h"

#include <cstddef>
#include <cstdlib>

#include "matching/text_io.h"

namespace talvisk {

namespace {

// Takes h out of the list of vertex owner, keeping pred/succ links consistent.
void Unlink(Graph g, int32_t owner, HalfEdge* h) {
    if (h->pred == nullptr) {
        g[owner].adj = h->succ;
        if (h->succ != nullptr) h->succ->pred = nullptr;
    } else if (h->succ == nullptr) {
        h->pred->succ = nullptr;
    } else {
        h->succ->pred = h->pred;
        h->pred->succ = h->succ;
    }
}

void PushFront(Graph g, int32_t owner, HalfEdge* h) {
    h->pred = nullptr;
    h->succ = g[owner].adj;
    if (h->succ != nullptr) h->succ->pred = h;
    g[owner].adj = h;
    ++g[owner].degree;
}

}  // namespace

Graph CreateGraph(int32_t n) {
    if (n < 0) return nullptr;
    const uint64_t entries = static_cast<uint64_t>(n) + 1;
    if (!TableFitsInMemory(entries, sizeof(Vertex))) return nullptr;
    // calloc leaves coordinates and the header's other fields at 0.
    auto* g = static_cast<Vertex*>(std::calloc(static_cast<size_t>(entries), sizeof(Vertex)));
    if (g == nullptr) return nullptr;
    for (int32_t i = 1; i <= n; ++i) g[i].label = i;
    g[0].degree = n;
    return g;
}

bool InsertEdge(Graph g, int32_t u, int32_t v, int32_t w) {
    // Both halves in one block: the half for u's list first, so it has the lower address.
    auto* pair = static_cast<HalfEdge*>(std::malloc(2 * sizeof(HalfEdge)));
    if (pair == nullptr) return false;
    HalfEdge* a = &pair[0];
    HalfEdge* b = &pair[1];
    a->to = v;
    a->weight = w;
    a->twin = b;
    b->to = u;
    b->weight = w;
    b->twin = a;
    PushFront(g, u, a);
    PushFront(g, v, b);
    return true;
}

HalfEdge* LocateEdge(Graph g, int32_t u, int32_t v) {
    for (HalfEdge* h = g[u].adj; h != nullptr; h = h->succ) {
        if (h->to == v) return h;
    }
    return nullptr;
}

int32_t DeleteEdge(Graph g, HalfEdge* h) {
    if (h == nullptr) return 0;
    HalfEdge* t = h->twin;
    const int32_t u = t->to;
    const int32_t v = h->to;
    --g[u].degree;
    --g[v].degree;
    Unlink(g, u, h);
    Unlink(g, v, t);
    std::free(h < t ? h : t);
    return 1;
}

int32_t EdgeCount(const Vertex* g) {
    // 64-bit sum: a vertex table near the 32-bit limit must not overflow the total.
    int64_t halves = 0;
    const int32_t n = VertexCount(g);
    for (int32_t i = 1; i <= n; ++i) halves += g[i].degree;
    return static_cast<int32_t>(halves / 2);
}

Graph CloneGraph(const Vertex* g) {
    const int32_t n = VertexCount(g);
    Graph copy = CreateGraph(n);
    if (copy == nullptr) return nullptr;
    for (int32_t i = 1; i <= n; ++i) {
        copy[i].xpos = g[i].xpos;
        copy[i].ypos = g[i].ypos;
        const HalfEdge* h = g[i].adj;
        for (int32_t k = 0; k < g[i].degree && h != nullptr; ++k, h = h->succ) {
            if (h->to > i && !InsertEdge(copy, i, h->to, h->weight)) {
                ReleaseGraph(copy);
                return nullptr;
            }
        }
    }
    return copy;
}

void ReleaseGraph(Graph g) {
    if (g == nullptr) return;
    // Deleting from the head unlinks each twin before its block goes, so no freed half is
    // ever visited and each block is freed once.
    const int32_t n = VertexCount(g);
    for (int32_t i = 1; i <= n; ++i) {
        while (g[i].adj != nullptr) DeleteEdge(g, g[i].adj);
    }
    std::free(g);
}

}  // namespace talvisk

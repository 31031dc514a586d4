#include "matching/graph.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "matching/graph_edges.h"
#include "matching/text_io.h"

namespace talvisk {

namespace {

// Edge blocks are carved from slabs that the graph owns, each block still the two halves of one
// edge, u's first. One heap request per edge cost a reader of millions of edges a third of its
// time and 16 bytes of heap header per 64-byte block. A released block goes back to its slab for
// the next InsertEdge, and a slab whose blocks are all released goes back to the heap.
constexpr int64_t kFirstSlabPairs = 32;
constexpr int64_t kLargestSlabPairs = int64_t{1} << 18;  // 16 MiB
constexpr size_t kPairBytes = 2 * sizeof(HalfEdge);
constexpr size_t kLineBytes = 64;  // a block then fills one cache line

struct EdgeSlab {
    void* raw;           // what the heap returned
    HalfEdge* pairs;     // the first block, line-aligned
    int64_t capacity;    // blocks
    int64_t used;        // blocks handed out from the front so far
    int64_t live;        // blocks in use
    HalfEdge* released;  // released blocks, chained through the first half's succ
    EdgeSlab* prev_partial;
    EdgeSlab* next_partial;
    bool partial;  // on the pool's list of slabs with released blocks
};

// Stands in front of entry 0 of every table that CreateGraph makes.
struct EdgePool {
    EdgeSlab** slabs;  // ordered by address, to find a block's slab
    int64_t slab_count;
    int64_t slab_room;
    EdgeSlab* newest;  // new blocks come from its front
    EdgeSlab* partial;
    int64_t next_pairs;
};

constexpr size_t kPrefixBytes =
    (sizeof(EdgePool) + alignof(Vertex) - 1) / alignof(Vertex) * alignof(Vertex);

EdgePool* PoolOf(const Vertex* g) {
    return reinterpret_cast<EdgePool*>(
        const_cast<char*>(reinterpret_cast<const char*>(g) - kPrefixBytes));
}

void AddPartial(EdgePool* pool, EdgeSlab* s) {
    s->partial = true;
    s->prev_partial = nullptr;
    s->next_partial = pool->partial;
    if (pool->partial != nullptr) pool->partial->prev_partial = s;
    pool->partial = s;
}

void RemovePartial(EdgePool* pool, EdgeSlab* s) {
    if (!s->partial) return;
    if (s->prev_partial != nullptr) {
        s->prev_partial->next_partial = s->next_partial;
    } else {
        pool->partial = s->next_partial;
    }
    if (s->next_partial != nullptr) s->next_partial->prev_partial = s->prev_partial;
    s->partial = false;
}

// Index of the first slab whose pairs start above p.
int64_t UpperBound(const EdgePool* pool, const HalfEdge* p) {
    int64_t low = 0;
    int64_t high = pool->slab_count;
    while (low < high) {
        const int64_t mid = low + (high - low) / 2;
        if (pool->slabs[mid]->pairs <= p) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

// A slab of pairs blocks, or of the pool's next size when pairs is 0.
EdgeSlab* NewSlab(EdgePool* pool, int64_t pairs = 0) {
    if (pool->slab_count == pool->slab_room) {
        const int64_t room = pool->slab_room < 16 ? 16 : 2 * pool->slab_room;
        void* grown = std::realloc(pool->slabs, static_cast<size_t>(room) * sizeof(EdgeSlab*));
        if (grown == nullptr) return nullptr;
        pool->slabs = static_cast<EdgeSlab**>(grown);
        pool->slab_room = room;
    }
    if (pairs == 0) pairs = pool->next_pairs < kFirstSlabPairs ? kFirstSlabPairs : pool->next_pairs;
    const size_t header = (sizeof(EdgeSlab) + kLineBytes - 1) / kLineBytes * kLineBytes;
    void* raw = std::malloc(kLineBytes + header + static_cast<size_t>(pairs) * kPairBytes);
    if (raw == nullptr) return nullptr;
    AdviseHugePages(raw, kLineBytes + header + static_cast<size_t>(pairs) * kPairBytes);
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kLineBytes - 1) / kLineBytes * kLineBytes;
    auto* s = reinterpret_cast<EdgeSlab*>(aligned);
    s->raw = raw;
    s->pairs = reinterpret_cast<HalfEdge*>(aligned + header);
    s->capacity = pairs;
    s->used = 0;
    s->live = 0;
    s->released = nullptr;
    s->prev_partial = s->next_partial = nullptr;
    s->partial = false;
    const int64_t at = UpperBound(pool, s->pairs);
    std::memmove(pool->slabs + at + 1, pool->slabs + at,
                 static_cast<size_t>(pool->slab_count - at) * sizeof(EdgeSlab*));
    pool->slabs[at] = s;
    ++pool->slab_count;
    pool->newest = s;
    pool->next_pairs = pairs >= kLargestSlabPairs / 2 ? kLargestSlabPairs : pairs * 2;
    return s;
}

HalfEdge* TakeBlock(EdgePool* pool) {
    if (EdgeSlab* s = pool->partial; s != nullptr) {
        HalfEdge* pair = s->released;
        s->released = pair->succ;
        if (s->released == nullptr) RemovePartial(pool, s);
        ++s->live;
        return pair;
    }
    EdgeSlab* s = pool->newest;
    if (s == nullptr || s->used == s->capacity) {
        s = NewSlab(pool);
        if (s == nullptr) return nullptr;
    }
    ++s->live;
    return s->pairs + 2 * s->used++;
}

void ReleaseBlock(EdgePool* pool, HalfEdge* pair) {
    const int64_t at = UpperBound(pool, pair) - 1;
    if (at < 0) return;  // not a block of this graph: leave it rather than corrupt a slab
    EdgeSlab* s = pool->slabs[at];
    if (pair >= s->pairs + 2 * s->capacity) return;
    --s->live;
    if (s->live == 0 && s != pool->newest) {
        RemovePartial(pool, s);
        std::memmove(pool->slabs + at, pool->slabs + at + 1,
                     static_cast<size_t>(pool->slab_count - at - 1) * sizeof(EdgeSlab*));
        --pool->slab_count;
        std::free(s->raw);
        return;
    }
    if (s->live == 0) {  // the newest slab starts over from its front
        RemovePartial(pool, s);
        s->used = 0;
        s->released = nullptr;
        return;
    }
    pair->succ = s->released;
    s->released = pair;
    if (!s->partial) AddPartial(pool, s);
}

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

}  // namespace

Graph CreateGraph(int32_t n) {
    if (n < 0) return nullptr;
    const uint64_t entries = static_cast<uint64_t>(n) + 1;
    const uint64_t prefix_entries = kPrefixBytes / sizeof(Vertex) + 1;
    if (!TableFitsInMemory(entries + prefix_entries, sizeof(Vertex))) return nullptr;
    // calloc leaves coordinates, the header's other fields and the empty pool at 0.
    auto* raw = static_cast<char*>(
        std::calloc(kPrefixBytes + static_cast<size_t>(entries) * sizeof(Vertex), 1));
    if (raw == nullptr) return nullptr;
    AdviseHugePages(raw, kPrefixBytes + static_cast<size_t>(entries) * sizeof(Vertex));
    auto* g = reinterpret_cast<Vertex*>(raw + kPrefixBytes);
    for (int32_t i = 1; i <= n; ++i) g[i].label = i;
    g[0].degree = n;
    return g;
}

HalfEdge* TakeEdgeBlock(Graph g, int32_t u, int32_t v, int32_t w) {
    HalfEdge* pair = TakeBlock(PoolOf(g));
    if (pair == nullptr) return nullptr;
    HalfEdge* a = &pair[0];
    HalfEdge* b = &pair[1];
    a->to = v;
    a->weight = w;
    a->twin = b;
    b->to = u;
    b->weight = w;
    b->twin = a;
    return pair;
}

HalfEdge* TakeEdgeBlocks(Graph g, int64_t count) {
    if (count <= 0 || !TableFitsInMemory(static_cast<uint64_t>(count), kPairBytes)) return nullptr;
    EdgePool* pool = PoolOf(g);
    EdgeSlab* s = NewSlab(pool, count);
    if (s == nullptr) return nullptr;
    s->used = s->live = count;
    return s->pairs;
}

bool InsertEdge(Graph g, int32_t u, int32_t v, int32_t w) {
    HalfEdge* pair = TakeEdgeBlock(g, u, v, w);
    if (pair == nullptr) return false;
    LinkEdgeBlock(g, pair, u, v);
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
    ReleaseBlock(PoolOf(g), h < t ? h : t);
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
    // Every block lives in a slab, linked or not: the slabs go whole, no list is walked.
    EdgePool* pool = PoolOf(g);
    for (int64_t k = 0; k < pool->slab_count; ++k) std::free(pool->slabs[k]->raw);
    std::free(pool->slabs);
    std::free(pool);
}

}  // namespace talvisk

/*
 * Finds a maximum matching by pairing greedily and then growing a search from each vertex still
 * free. A search labels outer vertices, those an alternating path from the root can end on, until
 * it meets another free vertex and flips the path between them; odd cycles are handled by edge
 * labels instead of being shrunk. All steps share the single workspace ws, so calls must not
 * overlap.
 */
#include "tests/matching/plain_matching.h"

#include <cstdlib>

namespace plain {

namespace {

struct IncidenceEntry {
    int32_t edge_label;
    IncidenceEntry* link;
};

// Vertex arrays have n + 1 slots, and slot 0 is a dummy vertex where walks end. In search_label a
// negative value means not outer, 0 the root, 1 to n a vertex label, and n + 2 or more an edge
// label.
struct MatchingWorkspace {
    int32_t vertex_count = 0;
    int32_t edge_count = 0;
    int32_t* edge_ends = nullptr;
    IncidenceEntry** incidence_head = nullptr;
    IncidenceEntry* entries = nullptr;
    int32_t* search_label = nullptr;
    int32_t* first_nonouter = nullptr;
    int32_t* mate = nullptr;
    int32_t* outer_queue = nullptr;
    int32_t queue_tail = 0;
};

MatchingWorkspace ws;

int32_t OtherEnd(int32_t label, int32_t v) {
    return ws.edge_ends[label] == v ? ws.edge_ends[label - 1] : ws.edge_ends[label];
}

void BuildIncidence(const talvisk::Vertex* g) {
    const int32_t n = ws.vertex_count;
    const int32_t e = ws.edge_count;
    ws.edge_ends = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (n + 2 * e + 1)));
    ws.incidence_head =
        static_cast<IncidenceEntry**>(std::malloc(sizeof(IncidenceEntry*) * (n + 1)));
    for (int32_t v = 1; v <= n; ++v) ws.incidence_head[v] = nullptr;
    ws.entries = static_cast<IncidenceEntry*>(std::malloc(sizeof(IncidenceEntry) * (2 * e + 1)));
    // Edge labels start above n so that Rematch can tell them from vertex numbers, and step by 2
    // because each edge fills two slots. With n = 4 the first edge has label 6 and its ends in
    // slots 5 and 6.
    int32_t label = n + 2;
    int32_t next_entry = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const talvisk::HalfEdge* h = g[i].adj;
        for (int32_t d = 0; d < g[i].degree; ++d, h = h->succ) {
            const int32_t k = h->to;
            if (k <= i) continue;
            ws.edge_ends[label - 1] = i;
            ws.edge_ends[label] = k;
            IncidenceEntry* a = &ws.entries[next_entry++];
            a->edge_label = label;
            // Entries go in at the head, so later edges are tried first; this order helps decide
            // which of several maximum matchings comes out.
            a->link = ws.incidence_head[i];
            ws.incidence_head[i] = a;
            IncidenceEntry* b = &ws.entries[next_entry++];
            b->edge_label = label;
            b->link = ws.incidence_head[k];
            ws.incidence_head[k] = b;
            label += 2;
        }
    }
    ws.first_nonouter = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (n + 1)));
    ws.mate = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (n + 1)));
    ws.search_label = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (n + 1)));
    ws.outer_queue = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (n + 1)));
    for (int32_t v = 0; v <= n; ++v) {
        ws.search_label[v] = -1;
        ws.first_nonouter[v] = 0;
        ws.mate[v] = 0;
    }
}

void GreedyMatch() {
    for (int32_t i = 1; i <= ws.vertex_count; ++i) {
        if (ws.mate[i] != 0) continue;
        for (IncidenceEntry* p = ws.incidence_head[i]; p != nullptr; p = p->link) {
            const int32_t j = OtherEnd(p->edge_label, i);
            if (ws.mate[j] == 0) {
                ws.mate[i] = j;
                ws.mate[j] = i;
                break;
            }
        }
    }
}

// Follows the labels back to the root, re-pairing on the way. On the path 1-2-3-4 with 2-3 matched
// and root 1, vertex 3 has label 1: Rematch(3, 4) sets the mate of 3 to 4 and of 2 to 1, then
// Rematch(1, 2) sets the mate of 1 to 2.
void Rematch(int32_t v, int32_t w) {
    const int32_t t = ws.mate[v];
    ws.mate[v] = w;
    // Stops at the root, whose old mate is 0, or where the path is already re-paired.
    if (ws.mate[t] != v) return;
    if (ws.search_label[v] <= ws.vertex_count) {
        ws.mate[t] = ws.search_label[v];
        Rematch(ws.search_label[v], t);
    } else {
        const int32_t label = ws.search_label[v];
        const int32_t a = ws.edge_ends[label];
        const int32_t b = ws.edge_ends[label - 1];
        Rematch(a, b);
        Rematch(b, a);
    }
}

int32_t FindEdgeLabel(int32_t x, int32_t y) {
    for (IncidenceEntry* p = ws.incidence_head[x]; p != nullptr; p = p->link) {
        const int32_t label = p->edge_label;
        if (ws.edge_ends[label] == y || ws.edge_ends[label - 1] == y) return label;
    }
    return 0;
}

void LabelPath(int32_t v, int32_t label, int32_t join) {
    while (v != join) {
        ws.search_label[v] = label;
        ws.first_nonouter[v] = join;
        ws.outer_queue[++ws.queue_tail] = v;
        v = ws.first_nonouter[ws.search_label[ws.mate[v]]];
    }
}

void LabelByEdge(int32_t x, int32_t y) {
    const int32_t label = FindEdgeLabel(x, y);
    int32_t r = ws.first_nonouter[x];
    int32_t s = ws.first_nonouter[y];
    if (r == s) return;
    // The negated label marks this walk without making a vertex outer. It is at most -(n + 2), so
    // it cannot be mistaken for the resting value -1.
    ws.search_label[r] = -label;
    ws.search_label[s] = -label;
    for (;;) {
        // The two sides advance in turn until one lands on a marked vertex, the join; a side that
        // has reached 0 waits there.
        if (s != 0) {
            const int32_t swap = r;
            r = s;
            s = swap;
        }
        r = ws.first_nonouter[ws.search_label[ws.mate[r]]];
        if (ws.search_label[r] == -label) break;
        ws.search_label[r] = -label;
    }
    const int32_t join = r;
    LabelPath(ws.first_nonouter[x], label, join);
    LabelPath(ws.first_nonouter[y], label, join);
    // Outer vertices whose first nonouter vertex has just become outer must now point past it, to
    // the join.
    for (int32_t q = 1; q <= ws.queue_tail; ++q) {
        const int32_t entry = ws.outer_queue[q];
        if (ws.search_label[ws.first_nonouter[entry]] > 0) ws.first_nonouter[entry] = join;
    }
}

void SearchFrom(int32_t root) {
    ws.outer_queue[++ws.queue_tail] = root;
    ws.search_label[root] = 0;
    int32_t queue_head = 0;
    while (queue_head != ws.queue_tail) {
        const int32_t x = ws.outer_queue[++queue_head];
        for (IncidenceEntry* p = ws.incidence_head[x]; p != nullptr; p = p->link) {
            const int32_t y = OtherEnd(p->edge_label, x);
            if (ws.mate[y] == 0 && y != root) {
                ws.mate[y] = x;
                Rematch(x, y);
                queue_head = ws.queue_tail;
                break;
            }
            if (ws.search_label[y] >= 0) {
                LabelByEdge(x, y);
                continue;
            }
            const int32_t v = ws.mate[y];
            if (ws.search_label[v] < 0) {
                ws.search_label[v] = x;
                ws.first_nonouter[v] = y;
                ws.outer_queue[++ws.queue_tail] = v;
            }
        }
    }
    // Slot 0 can carry a mark as well, so the reset includes it. first_nonouter needs none: it is
    // set again when a matched vertex becomes outer and stays 0 for a free one.
    for (int32_t v = 0; v <= ws.vertex_count; ++v) ws.search_label[v] = -1;
    ws.queue_tail = 0;
}

// Leaves mate allocated, because the caller still has to copy it.
void ReleaseWorkspace() {
    std::free(ws.incidence_head);
    std::free(ws.entries);
    std::free(ws.edge_ends);
    std::free(ws.first_nonouter);
    std::free(ws.search_label);
    std::free(ws.outer_queue);
    ws.incidence_head = nullptr;
    ws.entries = nullptr;
    ws.edge_ends = nullptr;
    ws.first_nonouter = nullptr;
    ws.search_label = nullptr;
    ws.outer_queue = nullptr;
}

}  // namespace

std::vector<int32_t> MaxCardinalityMatching(const talvisk::Vertex* g) {
    ws.vertex_count = g[0].degree;
    ws.edge_count = talvisk::EdgeCount(g);
    BuildIncidence(g);
    GreedyMatch();
    for (int32_t i = 1; i <= ws.vertex_count; ++i)
        if (ws.mate[i] == 0) SearchFrom(i);
    ReleaseWorkspace();
    std::vector<int32_t> result(ws.mate, ws.mate + ws.vertex_count + 1);
    std::free(ws.mate);
    ws.mate = nullptr;
    return result;
}

}  // namespace plain

#include "matching/fast_matching.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "matching/owned_table.h"
#include "matching/text_io.h"

namespace talvisk {

namespace {

enum Label : uint8_t { kFree = 0, kEven = 1, kOdd = 2, kDropped = 3 };

// How many scanned vertices between two looks at the stop flag.
constexpr uint32_t kPollEvery = 1024;

// How far down its queue the greedy start fetches a vertex's record ahead of matching it (its
// adjacency half as far, once the record is in).
constexpr int64_t kAhead = 16;

// How many edges ahead the adjacency build fetches the counters of both ends (their slots
// half as far).
constexpr int64_t kEdgesAhead = 32;

// What the search reads of one vertex, side by side: a scan of y reads label and mate, a
// blossom step mate, parent and base, so one cache line serves each.
struct VertexState {
    int32_t mate;    // 0: unmatched; slot 0 stays 0, the end of every alternating path
    int32_t parent;  // odd vertex: the even one that reached it; in a blossom: its bridge
    int32_t base;    // union-find over blossoms; a representative is its blossom's base
    uint8_t label;
};

class FastMatcher {
  public:
    FastMatcher(const MatchingEdges& edges, const volatile int* stop)
        : edges_(edges), stop_(stop), n_(edges.vertex_count) {}

    FastMatchingStatus Run(MateTable* result);

  private:
    bool Allocate();
    bool BuildAdjacency();
    bool GreedyStart();
    bool Search(int32_t root);  // false when stopped; found_ tells whether it augmented
    void Augment(int32_t v);
    int32_t Find(int32_t v);
    int32_t CommonBase(int32_t x, int32_t y);
    void Contract(int32_t x, int32_t y, int32_t base);
    void Touch(int32_t v) { touched_[touched_count_++] = v; }
    void Match(int32_t a, int32_t b) {
        state_[a].mate = b;
        state_[b].mate = a;
    }
    bool Stopped() { return stop_ != nullptr && *stop_ != 0; }
    bool Poll() { return (++polls_ % kPollEvery) != 0 || !Stopped(); }

    const MatchingEdges& edges_;
    const volatile int* stop_;
    int32_t n_;
    uint32_t polls_ = 0;

    Owned<int64_t> start_;  // n + 2: vertex v's neighbours are adj_[start_[v] .. start_[v + 1])
    Owned<int32_t> adj_;
    Owned<VertexState> state_;  // n + 1
    Owned<uint32_t> seen_;      // the walk stamp of CommonBase
    Owned<int32_t> queue_;
    Owned<int32_t> touched_;
    int64_t touched_count_ = 0;
    int64_t queue_tail_ = 0;
    uint32_t stamp_ = 0;
    bool found_ = false;
};

bool FastMatcher::Allocate() {
    const int64_t slots = static_cast<int64_t>(n_) + 1;
    start_ = Take<int64_t>(slots + 1);
    adj_ = Take<int32_t>(2 * edges_.count);
    state_ = Take<VertexState>(slots);
    seen_ = Take<uint32_t>(slots);
    queue_ = Take<int32_t>(slots);
    touched_ = Take<int32_t>(slots);
    if (!start_ || !adj_ || !state_ || !seen_ || !queue_ || !touched_) return false;
    // The searches reach these at random.
    AdviseHugePages(adj_.get(), static_cast<size_t>(2 * edges_.count) * sizeof(int32_t));
    AdviseHugePages(state_.get(), static_cast<size_t>(slots) * sizeof(VertexState));
    return true;
}

bool FastMatcher::BuildAdjacency() {
    const int64_t slots = static_cast<int64_t>(n_) + 1;
    int64_t* start = start_.get();
    std::memset(start, 0, static_cast<size_t>(slots + 1) * sizeof(int64_t));
    const int32_t* ends = edges_.ends;
    const int64_t count = edges_.count;
    const auto valid = [&](int32_t v) { return v >= 1 && v <= n_; };
    // Both passes land on the counters (and slots) of random vertices: the edge kEdgesAhead
    // further on has its lines fetched while this one is done.
    for (int64_t e = 0; e < count; ++e) {
        if (e + kEdgesAhead < count) {
            const int32_t* next = ends + 2 * (e + kEdgesAhead);
            if (valid(next[0]) && valid(next[1])) {
                __builtin_prefetch(&start[next[0] + 1], 1);
                __builtin_prefetch(&start[next[1] + 1], 1);
            }
        }
        const int32_t a = ends[2 * e], b = ends[2 * e + 1];
        if (!valid(a) || !valid(b)) return false;
        if (a == b) continue;
        ++start[a + 1];
        ++start[b + 1];
    }
    for (int64_t v = 1; v <= slots; ++v) start[v] += start[v - 1];
    // Filling moves each start[v] to where v + 1 begins; one shift puts them back.
    int32_t* adj = adj_.get();
    for (int64_t e = 0; e < count; ++e) {
        if (e + kEdgesAhead < count) {
            const int32_t* next = ends + 2 * (e + kEdgesAhead);
            __builtin_prefetch(&start[next[0]], 1);
            __builtin_prefetch(&start[next[1]], 1);
        }
        if (e + kEdgesAhead / 2 < count) {
            const int32_t* next = ends + 2 * (e + kEdgesAhead / 2);
            __builtin_prefetch(&adj[start[next[0]]], 1);
            __builtin_prefetch(&adj[start[next[1]]], 1);
        }
        const int32_t a = ends[2 * e], b = ends[2 * e + 1];
        if (a == b) continue;
        adj[start[a]++] = b;
        adj[start[b]++] = a;
    }
    for (int64_t v = slots; v >= 1; --v) start[v] = start[v - 1];
    start[0] = 0;
    return true;
}

// Karp-Sipser: a vertex with one free neighbour left can take it without losing maximality;
// when there is none, a vertex in sweep order takes its free neighbour of least degree.
// The free degree lives in the parent field, which no search reads before writing it, so
// that releasing a neighbour touches the one cache line its mate test has already loaded.
bool FastMatcher::GreedyStart() {
    const int64_t* start = start_.get();
    const int32_t* adj = adj_.get();
    VertexState* state = state_.get();
    // Vertices left with one free neighbour wait in arrival order, each once (its count falls
    // to one at most once), so the queue never wraps and the loads of the next few can be
    // issued while one is matched: on a graph numbered at random each is a trip to memory.
    int32_t* queue = queue_.get();
    int64_t head = 0, tail = 0;
    for (int32_t v = 1; v <= n_; ++v) {
        // Saturating only risks an early degree-one pick, which the searches repair.
        const int64_t degree = start[v + 1] - start[v];
        state[v].parent = degree > INT32_MAX ? INT32_MAX : static_cast<int32_t>(degree);
        if (degree == 1) queue[tail++] = v;
    }
    const auto release = [&](int32_t a) {
        for (int64_t p = start[a]; p < start[a + 1]; ++p) {
            VertexState& w = state[adj[p]];
            if (w.mate == 0 && --w.parent == 1) queue[tail++] = adj[p];
        }
    };
    // Matches v to its free neighbour of least free degree, counting v off every free
    // neighbour in the same pass (its match is about to): picking first and releasing after
    // read the list twice, which a hub's list feels. No free neighbour: nothing changes.
    const auto pick = [&](int32_t v) {
        int32_t best = 0, least = INT32_MAX;
        for (int64_t p = start[v]; p < start[v + 1]; ++p) {
            const int32_t u = adj[p];
            VertexState& w = state[u];
            if (w.mate != 0) continue;
            if (--w.parent == 1) queue[tail++] = u;
            if (w.parent < least) {
                best = u;
                least = w.parent;
            }
        }
        if (best != 0) {
            Match(v, best);
            release(best);
        }
    };
    const auto drain = [&]() {
        for (; head < tail; ++head) {
            if (head + kAhead < tail) {
                const int32_t q = queue[head + kAhead];
                __builtin_prefetch(&state[q]);
                __builtin_prefetch(&start[q]);
            }
            if (head + kAhead / 2 < tail) __builtin_prefetch(&adj[start[queue[head + kAhead / 2]]]);
            const int32_t v = queue[head];
            if (state[v].mate == 0) pick(v);
        }
    };
    for (int32_t s = 1; s <= n_; ++s) {
        drain();
        if (!Poll()) return true;
        if (state[s].mate == 0) pick(s);
    }
    drain();
    return true;
}

int32_t FastMatcher::Find(int32_t v) {
    VertexState* state = state_.get();
    while (state[v].base != v) {
        state[v].base = state[state[v].base].base;
        v = state[v].base;
    }
    return v;
}

// The base of the smallest blossom holding both even bases x and y: walk up from both in
// turn, marking, until one walk meets a mark. Vertex 0 stands above every root.
int32_t FastMatcher::CommonBase(int32_t x, int32_t y) {
    if (++stamp_ == 0) {
        std::memset(seen_.get(), 0, (static_cast<size_t>(n_) + 1) * sizeof(uint32_t));
        stamp_ = 1;
    }
    uint32_t* seen = seen_.get();
    const VertexState* state = state_.get();
    for (;;) {
        if (x != 0) {
            if (seen[x] == stamp_) return x;
            seen[x] = stamp_;
            const int32_t odd = state[x].mate;
            x = odd == 0 ? 0 : Find(state[odd].parent);
        }
        std::swap(x, y);
    }
}

// Folds the path from even x up to base into one blossom, the edge x-y closing it: odd
// vertices on the path turn even (and are scanned later), and each even one remembers the
// bridge so that an augmenting path can be routed through the blossom.
void FastMatcher::Contract(int32_t x, int32_t y, int32_t base) {
    VertexState* state = state_.get();
    while (Find(x) != base) {
        state[x].parent = y;
        y = state[x].mate;
        if (state[y].label == kOdd) {
            state[y].label = kEven;
            queue_[queue_tail_++] = y;
        }
        if (Find(x) == x) state[x].base = base;
        if (Find(y) == y) state[y].base = base;
        x = state[y].parent;
    }
}

void FastMatcher::Augment(int32_t v) {
    VertexState* state = state_.get();
    while (v != 0) {
        const int32_t u = state[v].parent;
        const int32_t next = state[u].mate;
        Match(u, v);
        v = next;
    }
}

bool FastMatcher::Search(int32_t root) {
    const int64_t* start = start_.get();
    const int32_t* adj = adj_.get();
    VertexState* state = state_.get();
    int32_t* queue = queue_.get();
    found_ = false;
    touched_count_ = 0;
    queue_tail_ = 0;
    state[root].label = kEven;
    Touch(root);
    queue[queue_tail_++] = root;
    for (int64_t head = 0; head < queue_tail_ && !found_;) {
        if (!Poll()) return false;
        const int32_t x = queue[head++];
        for (int64_t p = start[x]; p < start[x + 1]; ++p) {
            const int32_t y = adj[p];
            VertexState& at = state[y];
            if (at.label == kFree) {
                at.parent = x;
                if (at.mate == 0) {
                    Augment(y);
                    found_ = true;
                    break;
                }
                at.label = kOdd;
                Touch(y);
                const int32_t m = at.mate;
                state[m].label = kEven;
                Touch(m);
                queue[queue_tail_++] = m;
            } else if (at.label == kEven) {
                // One union-find parent means one blossom: in a dense part already folded
                // (a clique whose vertices all reach the base in a step) this settles most
                // even neighbours without either walk.
                if (at.base == state[x].base) continue;
                const int32_t bx = Find(x), by = Find(y);
                if (bx == by) continue;
                const int32_t base = CommonBase(bx, by);
                Contract(x, y, base);
                Contract(y, x, base);
            }
        }
    }
    // A tree that found no free vertex is Hungarian: no later augmenting path can enter it.
    for (int64_t t = 0; t < touched_count_; ++t) {
        VertexState& v = state[touched_[t]];
        v.label = found_ ? kFree : kDropped;
        v.base = touched_[t];
    }
    return true;
}

FastMatchingStatus FastMatcher::Run(MateTable* result) {
    if (n_ < 0 || edges_.count < 0 || (edges_.count > 0 && edges_.ends == nullptr))
        return FastMatchingStatus::BadGraph;
    if (!Allocate()) return FastMatchingStatus::OutOfMemory;
    if (!BuildAdjacency()) return FastMatchingStatus::BadGraph;
    const size_t slots = static_cast<size_t>(n_) + 1;
    std::memset(seen_.get(), 0, slots * sizeof(uint32_t));
    for (size_t v = 0; v < slots; ++v) state_[v] = {0, 0, static_cast<int32_t>(v), kFree};
    if (!GreedyStart()) return FastMatchingStatus::OutOfMemory;
    if (Stopped()) return FastMatchingStatus::Interrupted;
    for (int32_t r = 1; r <= n_; ++r) {
        if (state_[r].mate != 0 || state_[r].label != kFree) continue;
        if (!Search(r)) return FastMatchingStatus::Interrupted;
    }
    MateTable mate(static_cast<int32_t*>(std::malloc(slots * sizeof(int32_t))));
    if (!mate) return FastMatchingStatus::OutOfMemory;
    for (size_t v = 0; v < slots; ++v) mate[v] = state_[v].mate;
    *result = std::move(mate);
    return FastMatchingStatus::Ok;
}

}  // namespace

MateTable FastMaximumMatching(const MatchingEdges& edges, const volatile int* stop,
                              FastMatchingStatus* status) {
    MateTable mates;
    FastMatcher matcher(edges, stop);
    const FastMatchingStatus outcome = matcher.Run(&mates);
    if (status != nullptr) *status = outcome;
    return mates;
}

}  // namespace talvisk

#include "matching/max_cardinality_matching.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "matching/owned_table.h"
#include "matching/text_io.h"

namespace talvisk {

namespace {

// The two values a scan reads for every neighbour, side by side in one slot; kept to 8 bytes
// so that a dense vertex's neighbourhood stays in the first-level cache across its scans.
struct VertexState {
    int32_t mate;
    int32_t search_label;  // -1 non-outer; 0 root; 1..n vertex label; > n edge label; < -1 flag
};

// What labelling writes of a vertex, beside where its list starts: a vertex is queued as its
// first_nonouter is written, and its list can be fetched from the line at hand.
struct VertexLinks {
    int32_t first_nonouter;
    int32_t start;  // the vertex's first slot in the flat lists; slot n + 1 holds their end
};

// Only vertices of this degree and more are dense: a passed-over entry saves little, and the
// twin groups cost a pass over the lists of the dense vertices.
constexpr int32_t kTwinMinDegree = 16;

struct RematchCall {
    int32_t v;
    int32_t w;
};

template <class T>
T* AllocateTable(int64_t count) {
    if (count <= 0) count = 1;
    if (static_cast<uint64_t>(count) > SIZE_MAX / sizeof(T)) return nullptr;
    const size_t bytes = static_cast<size_t>(count) * sizeof(T);
    void* table = std::malloc(bytes);
    AdviseHugePages(table, bytes);  // the searches read these tables at random
    return static_cast<T*>(table);
}

// The working state of one run. The incidence lists are flat: vertex v's entries are slots
// links[v].start .. links[v + 1].start - 1 of entry_other (the neighbour, all a scan reads)
// and entry_label, in the order a linked list built by head insertion would hold them. The
// lists are built only when some search has work. Searches reset only the
// slots they touched, and first_nonouter is brought up to date when it is read (with path
// compression) instead of by a pass over the whole queue.
class MatchingWorkspace {
  public:
    MatchingWorkspace() = default;
    MatchingWorkspace(const MatchingWorkspace&) = delete;
    MatchingWorkspace& operator=(const MatchingWorkspace&) = delete;
    ~MatchingWorkspace() { ReleaseWorkspace(); }

    enum class SearchEnd { Augmented, Failed, Stopped, Broken };

    // Checks the edge sequence and takes the per-vertex state, every vertex free.
    MatchingFault TakeVertexState(const MatchingEdges& edges);
    // Whether the sequence lists its edges by lower end ascending, as its readers write it.
    bool LowerEndsAscending() const { return lower_ends_ascending_; }
    // The greedy pass straight from such a sequence, without incidence lists.
    void GreedyFromSequence();
    // Whether some free vertex has an edge, that is whether any search can have work.
    bool FreeVertexHasEdge() const;
    MatchingFault BuildIncidence();
    void GreedyMatch();
    // Numbers the connected components and counts the free vertices of each.
    void CountFreeByComponent();
    // Groups the dense vertices (degree kTwinMinDegree or more) by the dense part of their
    // closed neighbourhood, and lists for each member the entries of its list that lead to
    // vertices that are not dense. Without memory for the tables the searches run without
    // groups, to the same result.
    void GroupTwins();
    void ReleaseTwinGroups();
    // True when root is the only free vertex of its component whose search has not failed:
    // an augmenting path from it would have to end at another such vertex, so its search can
    // only fail and is passed over. Counts the root as failed.
    bool SearchCanOnlyFail(int32_t root);
    // One search from root. stop, when given, is polled every few thousand entries scanned.
    // A stopped search leaves the mate table as it was.
    SearchEnd Search(int32_t root, const volatile int* stop);
    bool Unmatched(int32_t v) const { return state_[v].mate == 0; }
    // A search from an isolated vertex ends at once without a change.
    bool Isolated(int32_t v) const { return links_[v].start == links_[v + 1].start; }
    int32_t VertexCountOf() const { return vertex_count_; }
    MateTable TakeMates();
    void ReleaseWorkspace();

  private:
    bool Rematch(int32_t v, int32_t w);
    // Labels through the entry of x's list that leads to outer y, given that their first
    // non-outer vertices from_x and from_y differ; *join receives the join vertex, which is
    // then x's first non-outer vertex.
    bool LabelByEdge(int32_t entry, int32_t from_x, int32_t from_y, int32_t* join);
    bool LabelPath(int32_t v, int32_t label, int32_t join);
    int32_t FirstNonouter(int32_t u);
    // The label of the edge under scan, given its slot in x's list. The procedure looks up the
    // first x-y edge of x's list instead; the two differ only among parallel edges, which share
    // both endpoints, and after the first labelling through x-y every further one between the
    // same two vertices returns early, so the mate table comes out the same.
    int32_t FindEdgeLabel(int32_t entry) const { return entry_label_[entry]; }
    void Flag(int32_t v, int32_t label) {
        if (state_[v].search_label == -1) touched_[touched_count_++] = v;
        state_[v].search_label = -label;
    }
    // v's links were just written, so its start is at hand: the list is fetched while the
    // vertices queued before v are scanned.
    bool Enqueue(int32_t v) {
        if (queue_tail_ >= vertex_count_) return false;
        outer_queue_[++queue_tail_] = v;
        __builtin_prefetch(&entry_other_[links_[v].start]);
        return true;
    }
    bool IsVertexLabel(int32_t label) const { return label >= 0 && label <= vertex_count_; }
    bool Dense(int32_t v) const { return links_[v + 1].start - links_[v].start >= kTwinMinDegree; }

    int32_t vertex_count_ = 0;
    int64_t edge_count_ = 0;
    bool lower_ends_ascending_ = true;
    int32_t top_label_ = 0;  // highest edge label given out
    // The caller's edge sequence, borrowed for the run: edge label L is edge (L - n - 2) / 2,
    // so its lower end is slot L - n - 2 and its higher end slot L - n - 1.
    const int32_t* ends_ = nullptr;
    int32_t* entry_other_ = nullptr;
    int32_t* entry_label_ = nullptr;
    VertexState* state_ = nullptr;
    VertexLinks* links_ = nullptr;
    int32_t* outer_queue_ = nullptr;
    int32_t queue_tail_ = 0;
    int32_t* touched_ = nullptr;  // flagged slots of the current search, each once
    int32_t touched_count_ = 0;
    RematchCall* pending_ = nullptr;  // Rematch's explicit stack
    int64_t pending_capacity_ = 0;
    int32_t* mate_ = nullptr;       // the table handed to the caller
    int32_t* component_ = nullptr;  // a vertex's component, named by its lowest vertex
    int32_t* free_left_ = nullptr;  // per component: free vertices whose search has not failed
    int32_t poll_countdown_ = 0;
    // Twin groups. Two dense vertices are in one group when the dense vertices of their
    // closed neighbourhoods are the same set S; S then lies in the list of every member. Once
    // a member's scan has ended, every entry of its list is without effect (see Search), so
    // each neighbour in S is inner or outer with the member's first non-outer vertex f. No
    // vertex leaves either state, nor does a class of outer vertices part, but by a labelling
    // through an edge; and another member, itself in S and outer when scanned, has f too.
    // Until the next such labelling, a member's scan needs only its entries outside S.
    int32_t* member_ = nullptr;        // per vertex: 1 + its member number, 0 for none
    int32_t* member_group_ = nullptr;  // per member: its group
    int32_t* member_own_ = nullptr;    // per member: start of its entries outside S
    int32_t* own_entry_ = nullptr;     // those entries (slots of the lists), member by member
    int64_t* group_epoch_ = nullptr;   // per group: epoch_ at the end of a member's scan
    int64_t epoch_ = 0;                // grows at every search and every labelling through an edge
};

// Entries scanned between two looks at the stop flag (tested before each vertex's scan, which
// is at most one list long): microseconds of work.
constexpr int32_t kStopPollEntries = 4096;

MatchingFault MatchingWorkspace::TakeVertexState(const MatchingEdges& edges) {
    const int32_t n = edges.vertex_count;
    const int64_t count = edges.count;
    if (n < 0 || count < 0 || (count > 0 && edges.ends == nullptr)) return MatchingFault::BadGraph;
    if (static_cast<int64_t>(n) + 2 * count + 1 > INT32_MAX) return MatchingFault::BadGraph;
    int32_t previous = 1;
    for (int64_t e = 0; e < count; ++e) {
        const int32_t i = edges.ends[2 * e];
        const int32_t k = edges.ends[2 * e + 1];
        if (i < 1 || k <= i || k > n) return MatchingFault::BadGraph;
        if (i < previous) lower_ends_ascending_ = false;
        previous = i;
    }
    vertex_count_ = n;
    edge_count_ = count;
    ends_ = edges.ends;
    top_label_ = static_cast<int32_t>(n + 2 * count);
    state_ = AllocateTable<VertexState>(static_cast<int64_t>(n) + 1);
    mate_ = AllocateTable<int32_t>(static_cast<int64_t>(n) + 1);
    if (!state_ || !mate_) return MatchingFault::OutOfMemory;
    for (int32_t v = 0; v <= n; ++v) state_[v] = VertexState{0, -1};
    return MatchingFault::None;
}

// When i's turn comes with i free, every lower neighbour j is matched: at j's own turn i was
// free, so j found a partner. So i's list, which holds its edges to higher neighbours first,
// newest first, gives i the newest edge of its run in the sequence whose far end is free.
void MatchingWorkspace::GreedyFromSequence() {
    for (int64_t e = 0; e < edge_count_;) {
        const int32_t i = ends_[2 * e];
        int64_t run_end = e + 1;
        while (run_end < edge_count_ && ends_[2 * run_end] == i) ++run_end;
        if (state_[i].mate == 0) {
            for (int64_t p = run_end - 1; p >= e; --p) {
                const int32_t j = ends_[2 * p + 1];
                if (state_[j].mate == 0) {
                    state_[i].mate = j;
                    state_[j].mate = i;
                    break;
                }
            }
        }
        e = run_end;
    }
}

// Free vertices are usually few, so they are looked up in a bit table that stays in cache.
bool MatchingWorkspace::FreeVertexHasEdge() const {
    const int64_t words = static_cast<int64_t>(vertex_count_) / 64 + 1;
    Owned<uint64_t> is_free = Take<uint64_t>(words);
    if (!is_free) return true;  // then the searches find out
    std::memset(is_free.get(), 0, static_cast<size_t>(words) * sizeof(uint64_t));
    bool any = false;
    for (int32_t v = 1; v <= vertex_count_; ++v) {
        if (state_[v].mate != 0) continue;
        is_free[v >> 6] |= uint64_t{1} << (v & 63);
        any = true;
    }
    if (!any) return false;
    for (int64_t h = 0; h < 2 * edge_count_; ++h) {
        const int32_t v = ends_[h];
        if ((is_free[v >> 6] >> (v & 63)) & 1) return true;
    }
    return false;
}

MatchingFault MatchingWorkspace::BuildIncidence() {
    const int32_t n = vertex_count_;
    const int64_t count = edge_count_;
    links_ = AllocateTable<VertexLinks>(static_cast<int64_t>(n) + 2);
    entry_other_ = AllocateTable<int32_t>(2 * count);
    entry_label_ = AllocateTable<int32_t>(2 * count);
    outer_queue_ = AllocateTable<int32_t>(static_cast<int64_t>(n) + 1);
    touched_ = AllocateTable<int32_t>(static_cast<int64_t>(n) + 1);
    component_ = AllocateTable<int32_t>(static_cast<int64_t>(n) + 1);
    free_left_ = AllocateTable<int32_t>(static_cast<int64_t>(n) + 1);
    if (!links_ || !entry_other_ || !entry_label_ || !outer_queue_ || !touched_ || !component_ ||
        !free_left_)
        return MatchingFault::OutOfMemory;

    // Edge labels start at n + 2 and step by 2; each vertex's entries are counted in its start.
    for (int32_t v = 0; v <= n + 1; ++v) links_[v] = VertexLinks{0, 0};
    for (int64_t h = 0; h < 2 * count; ++h) ++links_[ends_[h]].start;

    // A start becomes the end of its vertex's block; filling backwards in label order puts the
    // most recently entered edge first, as head insertion would.
    int32_t running = 0;
    for (int32_t v = 1; v <= n; ++v) {
        running += links_[v].start;
        links_[v].start = running;
    }
    links_[n + 1].start = running;
    for (int32_t l = n + 2; l <= top_label_; l += 2) {
        const int32_t i = ends_[l - n - 2];
        const int32_t k = ends_[l - n - 1];
        const int32_t at_i = --links_[i].start;
        entry_other_[at_i] = k;
        entry_label_[at_i] = l;
        const int32_t at_k = --links_[k].start;
        entry_other_[at_k] = i;
        entry_label_[at_k] = l;
    }

    queue_tail_ = 0;
    touched_count_ = 0;
    poll_countdown_ = 0;  // a flag raised before the call stops the first search
    return MatchingFault::None;
}

void MatchingWorkspace::GreedyMatch() {
    for (int32_t i = 1; i <= vertex_count_; ++i) {
        if (state_[i].mate != 0) continue;
        for (int32_t p = links_[i].start, end = links_[i + 1].start; p < end; ++p) {
            const int32_t j = entry_other_[p];
            if (state_[j].mate == 0) {
                state_[i].mate = j;
                state_[j].mate = i;
                break;
            }
        }
    }
}

// Breadth-first over the flat lists, the queue table serving as the queue (no search runs yet).
void MatchingWorkspace::CountFreeByComponent() {
    const int32_t n = vertex_count_;
    for (int32_t v = 0; v <= n; ++v) {
        component_[v] = 0;
        free_left_[v] = 0;
    }
    for (int32_t s = 1; s <= n; ++s) {
        if (component_[s] != 0) continue;
        component_[s] = s;
        int32_t head = 0;
        int32_t tail = 0;
        outer_queue_[tail++] = s;
        while (head < tail) {
            // Slots of queued vertices are fetched when they are queued, their lists a few
            // vertices before their turn.
            constexpr int32_t kAhead = 4;
            if (head + kAhead < tail)
                __builtin_prefetch(&entry_other_[links_[outer_queue_[head + kAhead]].start]);
            const int32_t u = outer_queue_[head++];
            if (state_[u].mate == 0) ++free_left_[s];
            for (int32_t p = links_[u].start, end = links_[u + 1].start; p < end; ++p) {
                const int32_t w = entry_other_[p];
                if (component_[w] != 0) continue;
                component_[w] = s;
                outer_queue_[tail++] = w;
                __builtin_prefetch(&state_[w]);
                __builtin_prefetch(&links_[w]);
            }
        }
    }
}

namespace {

struct TwinKey {
    uint64_t hash;
    int32_t vertex;
    bool operator<(const TwinKey& other) const {
        return hash != other.hash ? hash < other.hash : vertex < other.vertex;
    }
};

uint64_t MixVertex(uint64_t v) {  // splitmix64's finaliser
    v += 0x9e3779b97f4a7c15ull;
    v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ull;
    v = (v ^ (v >> 27)) * 0x94d049bb133111ebull;
    return v ^ (v >> 31);
}

}  // namespace

// Candidates are hashed by the dense part of their closed neighbourhood (parallel entries
// counted once), sorted, and every member of a run of equal hashes is compared with the run's
// first vertex, so a group holds only vertices whose sets are equal whatever the hash does.
void MatchingWorkspace::GroupTwins() {
    const int32_t n = vertex_count_;
    int64_t candidates = 0;
    for (int32_t v = 1; v <= n; ++v) candidates += Dense(v);
    if (candidates < 2) return;
    TwinKey* keys = AllocateTable<TwinKey>(candidates);
    int32_t* mark = AllocateTable<int32_t>(static_cast<int64_t>(n) + 1);
    int32_t* distinct = AllocateTable<int32_t>(static_cast<int64_t>(n) + 1);
    int32_t* group_of = AllocateTable<int32_t>(static_cast<int64_t>(n) + 1);
    struct Release {
        void* a;
        void* b;
        void* c;
        void* d;
        ~Release() {
            std::free(a);
            std::free(b);
            std::free(c);
            std::free(d);
        }
    } release{keys, mark, distinct, group_of};
    if (!keys || !mark || !distinct || !group_of) return;
    for (int32_t v = 0; v <= n; ++v) {
        mark[v] = 0;
        group_of[v] = 0;
    }
    int64_t k = 0;
    for (int32_t v = 1; v <= n; ++v) {
        if (!Dense(v)) continue;
        mark[v] = v;
        uint64_t hash = MixVertex(static_cast<uint64_t>(v));
        int32_t count = 1;
        for (int32_t p = links_[v].start; p < links_[v + 1].start; ++p) {
            const int32_t w = entry_other_[p];
            if (mark[w] == v || !Dense(w)) continue;
            mark[w] = v;
            hash += MixVertex(static_cast<uint64_t>(w));
            ++count;
        }
        distinct[v] = count;
        keys[k++] = TwinKey{hash, v};
    }
    std::sort(keys, keys + candidates);

    int32_t groups = 0;
    int64_t members = 0;
    int64_t own_entries = 0;
    for (int64_t a = 0; a < candidates;) {
        int64_t b = a + 1;
        while (b < candidates && keys[b].hash == keys[a].hash) ++b;
        if (b - a >= 2) {
            // Mark the first vertex's set with a value no vertex uses.
            const int32_t first = keys[a].vertex;
            const int32_t stamp = -first;
            mark[first] = stamp;
            for (int32_t p = links_[first].start; p < links_[first + 1].start; ++p)
                if (Dense(entry_other_[p])) mark[entry_other_[p]] = stamp;
            const int32_t group = groups + 1;
            int32_t size = 0;
            for (int64_t c = a; c < b; ++c) {
                const int32_t v = keys[c].vertex;
                if (distinct[v] != distinct[first] || mark[v] != stamp) continue;
                bool same = true;
                for (int32_t p = links_[v].start; p < links_[v + 1].start && same; ++p)
                    same = !Dense(entry_other_[p]) || mark[entry_other_[p]] == stamp;
                if (!same) continue;
                group_of[v] = group;
                ++size;
            }
            if (size >= 2) {
                ++groups;
                members += size;
                for (int64_t c = a; c < b; ++c) {
                    const int32_t v = keys[c].vertex;
                    if (group_of[v] != group) continue;
                    for (int32_t p = links_[v].start; p < links_[v + 1].start; ++p)
                        own_entries += !Dense(entry_other_[p]);
                }
            } else {
                for (int64_t c = a; c < b; ++c) group_of[keys[c].vertex] = 0;
            }
        }
        a = b;
    }
    if (groups == 0) return;

    member_ = AllocateTable<int32_t>(static_cast<int64_t>(n) + 1);
    member_group_ = AllocateTable<int32_t>(members);
    member_own_ = AllocateTable<int32_t>(members + 1);
    own_entry_ = AllocateTable<int32_t>(own_entries);
    group_epoch_ = AllocateTable<int64_t>(static_cast<int64_t>(groups) + 1);
    if (!member_ || !member_group_ || !member_own_ || !own_entry_ || !group_epoch_) {
        ReleaseTwinGroups();
        return;
    }
    int32_t next_member = 0;
    int32_t next_own = 0;
    for (int32_t v = 0; v <= n; ++v) {
        member_[v] = 0;
        if (v == 0 || group_of[v] == 0) continue;
        member_[v] = next_member + 1;
        member_group_[next_member] = group_of[v];
        member_own_[next_member] = next_own;
        for (int32_t p = links_[v].start; p < links_[v + 1].start; ++p)
            if (!Dense(entry_other_[p])) own_entry_[next_own++] = p;
        ++next_member;
    }
    member_own_[next_member] = next_own;
    for (int32_t g = 0; g <= groups; ++g) group_epoch_[g] = -1;
}

void MatchingWorkspace::ReleaseTwinGroups() {
    std::free(member_);
    std::free(member_group_);
    std::free(member_own_);
    std::free(own_entry_);
    std::free(group_epoch_);
    member_ = nullptr;
    member_group_ = nullptr;
    member_own_ = nullptr;
    own_entry_ = nullptr;
    group_epoch_ = nullptr;
}

bool MatchingWorkspace::SearchCanOnlyFail(int32_t root) {
    int32_t& left = free_left_[component_[root]];
    if (left > 1) return false;
    --left;
    return true;
}

MatchingWorkspace::SearchEnd MatchingWorkspace::Search(int32_t root, const volatile int* stop) {
    SearchEnd end_of_search = Enqueue(root) ? SearchEnd::Failed : SearchEnd::Broken;
    state_[root].search_label = 0;
    ++epoch_;
    int32_t queue_head = 0;
    while (end_of_search == SearchEnd::Failed && queue_head != queue_tail_) {
        const int32_t x = outer_queue_[++queue_head];
        // x's first non-outer vertex changes only when a labelling through one of x's own
        // edges turns it outer, and then it is that labelling's join vertex.
        int32_t from_x = -1;  // not looked up yet
        poll_countdown_ -= 1 + (links_[x + 1].start - links_[x].start);
        if (poll_countdown_ <= 0) {
            poll_countdown_ = kStopPollEntries;
            if (stop != nullptr && *stop != 0) {
                end_of_search = SearchEnd::Stopped;
                break;
            }
        }
        // One entry of x's list, as the procedure takes it; false ends the scan.
        auto take_entry = [&](int32_t p) {
            const int32_t y = entry_other_[p];
            if (state_[y].mate == 0 && y != root) {
                state_[y].mate = x;
                end_of_search = Rematch(x, y) ? SearchEnd::Augmented : SearchEnd::Broken;
                return false;
            }
            if (state_[y].search_label >= 0) {
                if (from_x < 0) from_x = FirstNonouter(x);
                const int32_t from_y = FirstNonouter(y);
                if (from_x == from_y) return true;
                ++epoch_;
                if (!LabelByEdge(p, from_x, from_y, &from_x)) {
                    end_of_search = SearchEnd::Broken;
                    return false;
                }
                return true;
            }
            const int32_t v = state_[y].mate;
            if (state_[v].search_label < 0) {
                state_[v].search_label = x;
                links_[v].first_nonouter = y;
                if (!Enqueue(v)) {
                    end_of_search = SearchEnd::Broken;
                    return false;
                }
            }
            return true;
        };
        const int32_t member = member_ != nullptr ? member_[x] - 1 : -1;
        if (member >= 0 && group_epoch_[member_group_[member]] == epoch_) {
            for (int32_t q = member_own_[member], end = member_own_[member + 1]; q < end; ++q)
                if (!take_entry(own_entry_[q])) break;
        } else {
            // The neighbours' slots are random reads: ask for them all at once. Past the first
            // few, a long (dense) list mostly leads to slots that its scans keep in cache.
            const int32_t first = links_[x].start;
            const int32_t end = links_[x + 1].start;
            for (int32_t p = first; p < end && p < first + kTwinMinDegree; ++p)
                __builtin_prefetch(&state_[entry_other_[p]]);
            for (int32_t p = first; p < end; ++p)
                if (!take_entry(p)) break;
        }
        // A scan that ran to its end leaves every entry without effect: an entry that labelled
        // through its edge leaves both ends with the join vertex, one that labelled a mate
        // leaves its vertex inner, and later labellings of the same scan keep both states.
        if (member >= 0 && end_of_search == SearchEnd::Failed)
            group_epoch_[member_group_[member]] = epoch_;
    }
    for (int32_t q = 1; q <= queue_tail_; ++q) state_[outer_queue_[q]].search_label = -1;
    for (int32_t t = 0; t < touched_count_; ++t) state_[touched_[t]].search_label = -1;
    queue_tail_ = 0;
    touched_count_ = 0;
    if (end_of_search != SearchEnd::Augmented && end_of_search != SearchEnd::Failed)
        return end_of_search;
    free_left_[component_[root]] -= end_of_search == SearchEnd::Augmented ? 2 : 1;
    return end_of_search;
}

// The value first_nonouter[u] holds once every labelling so far has had its final pass over
// the queue: a vertex that has since turned outer (positive label) hands on to its own
// first_nonouter, which labelling set to the join vertex.
int32_t MatchingWorkspace::FirstNonouter(int32_t u) {
    int32_t t = links_[u].first_nonouter;
    if (state_[t].search_label <= 0) return t;
    int32_t target = links_[t].first_nonouter;
    while (state_[target].search_label > 0) target = links_[target].first_nonouter;
    links_[u].first_nonouter = target;
    while (t != target) {
        const int32_t next = links_[t].first_nonouter;
        links_[t].first_nonouter = target;
        t = next;
    }
    return target;
}

// The caller has made the early exit of equal first non-outer vertices, so the edge's label is
// read only when labelling happens.
bool MatchingWorkspace::LabelByEdge(int32_t entry, int32_t from_x, int32_t from_y,
                                    int32_t* join_out) {
    const int32_t label = FindEdgeLabel(entry);
    int32_t r = from_x;
    int32_t s = from_y;
    Flag(r, label);
    Flag(s, label);
    // Every step flags a fresh slot, so a walk longer than the slots can only mean a cycle.
    for (int64_t steps = 0;; ++steps) {
        if (steps > static_cast<int64_t>(vertex_count_) + 1) return false;
        if (s != 0) std::swap(r, s);
        const int32_t outer = state_[state_[r].mate].search_label;
        if (!IsVertexLabel(outer)) return false;
        r = FirstNonouter(outer);
        if (state_[r].search_label == -label) break;
        Flag(r, label);
    }
    const int32_t join = r;
    *join_out = join;
    return LabelPath(from_x, label, join) && LabelPath(from_y, label, join);
}

bool MatchingWorkspace::LabelPath(int32_t v, int32_t label, int32_t join) {
    while (v != join) {
        state_[v].search_label = label;
        links_[v].first_nonouter = join;
        if (!Enqueue(v)) return false;
        const int32_t outer = state_[state_[v].mate].search_label;
        if (!IsVertexLabel(outer)) return false;
        v = FirstNonouter(outer);
    }
    return true;
}

// Pending calls wait on an explicit stack, last in first out, so that (a, b) and all it leads
// to finish before (b, a), as in the recursive form; a vertex-labelled step is a tail call.
bool MatchingWorkspace::Rematch(int32_t v, int32_t w) {
    int64_t pending_count = 0;
    for (;;) {
        const int32_t t = state_[v].mate;
        state_[v].mate = w;
        if (state_[t].mate == v) {
            const int32_t label = state_[v].search_label;
            if (label >= 1 && label <= vertex_count_) {
                state_[t].mate = label;
                v = label;
                w = t;
                continue;
            }
            if (label <= vertex_count_ + 1 || label > top_label_ ||
                (label - vertex_count_) % 2 != 0)
                return false;
            const int32_t a = ends_[label - vertex_count_ - 1];
            const int32_t b = ends_[label - vertex_count_ - 2];
            if (pending_count == pending_capacity_) {
                const int64_t grown = pending_capacity_ < 64 ? 64 : 2 * pending_capacity_;
                if (static_cast<uint64_t>(grown) > SIZE_MAX / sizeof(RematchCall)) return false;
                void* bigger =
                    std::realloc(pending_, static_cast<size_t>(grown) * sizeof(RematchCall));
                if (bigger == nullptr) return false;
                pending_ = static_cast<RematchCall*>(bigger);
                pending_capacity_ = grown;
            }
            pending_[pending_count++] = RematchCall{b, a};
            v = a;
            w = b;
            continue;
        }
        if (pending_count == 0) return true;
        --pending_count;
        v = pending_[pending_count].v;
        w = pending_[pending_count].w;
    }
}

MateTable MatchingWorkspace::TakeMates() {
    for (int32_t v = 0; v <= vertex_count_; ++v) mate_[v] = state_[v].mate;
    MateTable result(mate_);
    mate_ = nullptr;
    return result;
}

void MatchingWorkspace::ReleaseWorkspace() {
    std::free(entry_other_);
    std::free(entry_label_);
    std::free(state_);
    std::free(links_);
    std::free(outer_queue_);
    std::free(touched_);
    std::free(pending_);
    std::free(mate_);
    std::free(component_);
    std::free(free_left_);
    ReleaseTwinGroups();
    entry_other_ = nullptr;
    entry_label_ = nullptr;
    ends_ = nullptr;
    state_ = nullptr;
    links_ = nullptr;
    outer_queue_ = nullptr;
    touched_ = nullptr;
    pending_ = nullptr;
    pending_capacity_ = 0;
    mate_ = nullptr;
    component_ = nullptr;
    free_left_ = nullptr;
    epoch_ = 0;
    edge_count_ = 0;
    lower_ends_ascending_ = true;
}

}  // namespace

MatchingFault EdgesFromGraph(const Vertex* g, MatchingEdges* out) {
    std::free(out->ends);
    out->ends = nullptr;
    out->count = 0;
    out->vertex_count = 0;
    if (g == nullptr || g[0].degree < 0) return MatchingFault::BadGraph;
    const int32_t n = g[0].degree;

    // Room for every edge the degrees promise; a consistent graph lists exactly that many
    // under their lower ends.
    int64_t degree_sum = 0;
    for (int32_t i = 1; i <= n; ++i)
        if (g[i].degree > 0) degree_sum += g[i].degree;
    const int64_t capacity = degree_sum / 2;
    if (n + 2 * capacity + 1 > INT32_MAX) return MatchingFault::BadGraph;
    int32_t* const neighbours = AllocateTable<int32_t>(degree_sum);
    int32_t* const half_start = AllocateTable<int32_t>(static_cast<int64_t>(n) + 1);
    int32_t* const ends = AllocateTable<int32_t>(2 * capacity);
    struct Release {
        int32_t* a;
        int32_t* b;
        ~Release() {
            std::free(a);
            std::free(b);
        }
    } release{neighbours, half_start};
    if (!neighbours || !half_start || !ends) {
        std::free(ends);
        return MatchingFault::OutOfMemory;
    }

    // Copy the neighbours out of the lists. Following succ is a chain of dependent loads, so
    // several lists are walked side by side to keep many of them in flight.
    int64_t running_half = 0;
    for (int32_t i = 1; i <= n; ++i) {
        half_start[i] = static_cast<int32_t>(running_half);
        if (g[i].degree > 0) running_half += g[i].degree;
    }
    struct Walk {
        const HalfEdge* h;
        int32_t left;
        int32_t out;
    };
    constexpr int kWalks = 16;
    Walk walks[kWalks];
    int active = 0;
    int32_t next_vertex = 1;
    auto take_vertex = [&](Walk* w) {
        for (; next_vertex <= n; ++next_vertex) {
            if (g[next_vertex].degree <= 0) continue;
            *w = Walk{g[next_vertex].adj, g[next_vertex].degree, half_start[next_vertex]};
            ++next_vertex;
            return true;
        }
        return false;
    };
    while (active < kWalks && take_vertex(&walks[active])) ++active;
    while (active > 0) {
        for (int k = 0; k < active;) {
            Walk& w = walks[k];
            if (w.h == nullptr) {
                std::free(ends);
                return MatchingFault::BadGraph;
            }
            neighbours[w.out++] = w.h->to;
            w.h = w.h->succ;
            if (--w.left == 0 && !take_vertex(&w)) {
                w = walks[--active];
                continue;
            }
            ++k;
        }
    }

    int64_t entered = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t* listed = neighbours + half_start[i];
        for (int32_t d = 0; d < g[i].degree; ++d) {
            const int32_t k = listed[d];
            if (k > n || (k > i && entered == capacity)) {
                std::free(ends);
                return MatchingFault::BadGraph;
            }
            if (k <= i) continue;
            ends[2 * entered] = i;
            ends[2 * entered + 1] = k;
            ++entered;
        }
    }
    out->vertex_count = n;
    out->count = entered;
    out->ends = ends;
    return MatchingFault::None;
}

MateTable MaxCardinalityMatching(const MatchingEdges& edges, MatchingFault* fault,
                                 const volatile int* stop) {
    MatchingWorkspace workspace;
    MatchingFault outcome = workspace.TakeVertexState(edges);
    // Where the greedy pass leaves no free vertex with an edge, no search has work, and the
    // incidence lists (most of the run's memory) are never built.
    bool searches = true;
    if (outcome == MatchingFault::None && workspace.LowerEndsAscending()) {
        workspace.GreedyFromSequence();
        searches = workspace.FreeVertexHasEdge();
        if (searches) outcome = workspace.BuildIncidence();
    } else if (outcome == MatchingFault::None) {
        outcome = workspace.BuildIncidence();
        if (outcome == MatchingFault::None) workspace.GreedyMatch();
    }
    if (outcome == MatchingFault::None && searches) {
        using SearchEnd = MatchingWorkspace::SearchEnd;
        // The component counts and twin groups wait for the first search that has work: after
        // a greedy pass that leaves only isolated vertices free they would be wasted.
        bool prepared = false;
        for (int32_t i = 1; outcome == MatchingFault::None && i <= workspace.VertexCountOf(); ++i) {
            if (!workspace.Unmatched(i) || workspace.Isolated(i)) continue;
            if (!prepared) {
                prepared = true;
                workspace.CountFreeByComponent();
                workspace.GroupTwins();
            }
            if (workspace.SearchCanOnlyFail(i)) continue;
            const SearchEnd end = workspace.Search(i, stop);
            if (end == SearchEnd::Stopped || end == SearchEnd::Broken) {
                outcome =
                    end == SearchEnd::Stopped ? MatchingFault::Stopped : MatchingFault::Internal;
                break;
            }
        }
    }
    MateTable mates;
    if (outcome == MatchingFault::None) mates = workspace.TakeMates();
    workspace.ReleaseWorkspace();
    if (fault != nullptr) *fault = outcome;
    return mates;
}

MateTable MaxCardinalityMatching(const Vertex* g, MatchingFault* fault, const volatile int* stop) {
    MatchingEdges edges;
    const MatchingFault read = EdgesFromGraph(g, &edges);
    if (read != MatchingFault::None) {
        if (fault != nullptr) *fault = read;
        return MateTable();
    }
    return MaxCardinalityMatching(edges, fault, stop);
}

}  // namespace talvisk

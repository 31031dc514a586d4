/*
 * Matches vertices of an undirected graph in the manner of Gabow's labelling algorithm, counting
 * work as it goes. The edges first become incidence lists, then a greedy pass pairs what it can,
 * and a search runs from each vertex still free when its turn comes. A search grows outer vertices
 * through a queue, lets LabelByEdge absorb odd cycles, and hands over to Rematch once it meets
 * another free vertex. Vertices are 1-based, and slot 0 of the tables stands for no vertex. The
 * lists must exist before either pass, and labels are cleared between searches while mates
 * persist.
 */
#include "bench/matching/procedure_counts.h"

#include <cstddef>
#include <utility>

namespace talvisk_bench {
namespace {

struct Procedure {
    int32_t n = 0;
    // The edge with label l has its lower endpoint at l - 1 and its higher one at l.
    std::vector<int32_t> edge_ends;
    std::vector<int64_t> list_start;  // incidence lists as one array, list order kept
    std::vector<int32_t> list_labels;
    // In search_label, 0 marks the root, 1 to n names the vertex a label came from, and a value
    // above n is an edge label; these three mean outer. -1 means non-outer, and so does any lower
    // value, which is a flag left by a join walk.
    std::vector<int32_t> search_label, first_nonouter, mate, outer_queue;
    int32_t queue_tail = 0;
    WorkCounts* c = nullptr;

    // Expects v to be an end of the edge; for any other v it returns the higher endpoint.
    int32_t Other(int32_t label, int32_t v) const {
        return edge_ends[static_cast<size_t>(label)] == v
                   ? edge_ends[static_cast<size_t>(label) - 1]
                   : edge_ends[static_cast<size_t>(label)];
    }

    // The reader inserts edges at list heads, so a vertex's Graph list runs newest first; the
    // lower endpoint's records are read together, so the edges that vertex i enters (those to
    // higher neighbours) come newest first too. Entered edges go to incidence list heads.
    void BuildIncidence(const InsertedEdges& input) {
        n = input.n;
        const size_t e = input.edges.size();
        // Counts sit two slots up so that, after the prefix sums, slot first + 1 holds the group's
        // start and can serve as its write cursor. With n = 3 and edges (0,1), (0,2), (1,2) the
        // sums are 0 0 2 3 3, and filling turns them into 0 2 3 3 3.
        std::vector<int32_t> by_lower_start(static_cast<size_t>(n) + 2, 0);
        for (const auto& ed : input.edges) ++by_lower_start[static_cast<size_t>(ed.first) + 2];
        for (size_t i = 2; i < by_lower_start.size(); ++i)
            by_lower_start[i] += by_lower_start[i - 1];
        std::vector<int32_t> entered(e);
        for (size_t k = 0; k < e; ++k)
            entered[static_cast<size_t>(
                by_lower_start[static_cast<size_t>(input.edges[k].first) + 1]++)] =
                static_cast<int32_t>(k);
        // entered holds, per lower endpoint, the edges in file order; reverse each group.
        for (int32_t i = 0; i < n; ++i) {
            // The cursors have moved by now, so slot i holds the end of group i - 1, which is
            // where group i starts.
            const int32_t lo = i == 0 ? 0 : by_lower_start[static_cast<size_t>(i)];
            const int32_t hi = by_lower_start[static_cast<size_t>(i) + 1];
            for (int32_t a = lo, b = hi - 1; a < b; ++a, --b)
                std::swap(entered[static_cast<size_t>(a)], entered[static_cast<size_t>(b)]);
        }
        edge_ends.assign(static_cast<size_t>(n) + 2 * e + 1, 0);
        std::vector<int32_t> degree(static_cast<size_t>(n) + 1, 0);
        for (const auto& ed : input.edges) {
            ++degree[static_cast<size_t>(ed.first) + 1];
            ++degree[static_cast<size_t>(ed.second) + 1];
        }
        list_start.assign(static_cast<size_t>(n) + 2, 0);
        for (int32_t v = 1; v <= n; ++v)
            list_start[static_cast<size_t>(v) + 1] =
                list_start[static_cast<size_t>(v)] + degree[static_cast<size_t>(v)];
        list_labels.assign(2 * e, 0);
        std::vector<int64_t> head(list_start.begin() + 1,
                                  list_start.end());  // fills from each list's end
        // Labels start at n + 2 and go up by two, so they cannot be mistaken for a vertex number.
        // With n = 3 and three edges they are 5, 7 and 9, and edge_ends needs 10 slots.
        int32_t label = n + 2;
        for (size_t k = 0; k < e; ++k) {
            const auto& ed = input.edges[static_cast<size_t>(entered[k])];
            const int32_t i = ed.first + 1, j = ed.second + 1;
            edge_ends[static_cast<size_t>(label) - 1] = i;
            edge_ends[static_cast<size_t>(label)] = j;
            // Filling downwards from the list's end puts the edge entered last at the front, as
            // insertion at the head would.
            list_labels[static_cast<size_t>(--head[static_cast<size_t>(i)])] = label;
            list_labels[static_cast<size_t>(--head[static_cast<size_t>(j)])] = label;
            label += 2;
        }
        search_label.assign(static_cast<size_t>(n) + 1, -1);
        first_nonouter.assign(static_cast<size_t>(n) + 1, 0);
        mate.assign(static_cast<size_t>(n) + 1, 0);
        outer_queue.assign(static_cast<size_t>(n) + 1, 0);
    }

    // Takes the first free neighbour in list order, so the result depends on the order
    // BuildIncidence kept.
    void GreedyMatch() {
        for (int32_t i = 1; i <= n; ++i) {
            if (mate[static_cast<size_t>(i)] != 0) continue;
            for (int64_t a = list_start[static_cast<size_t>(i)];
                 a < list_start[static_cast<size_t>(i) + 1]; ++a) {
                ++c->greedy_steps;
                const int32_t j = Other(list_labels[static_cast<size_t>(a)], i);
                if (mate[static_cast<size_t>(j)] == 0) {
                    mate[static_cast<size_t>(i)] = j;
                    mate[static_cast<size_t>(j)] = i;
                    break;
                }
            }
        }
    }

    // Recursion order kept with a stack: a call does all its work before its nested calls,
    // so last-in first-out replays the nesting exactly.
    void Rematch(int32_t v0, int32_t w0) {
        std::vector<std::pair<int32_t, int32_t>> stack{{v0, w0}};
        while (!stack.empty()) {
            const auto [v, w] = stack.back();
            stack.pop_back();
            ++c->rematch_calls;
            const int32_t t = mate[static_cast<size_t>(v)];
            mate[static_cast<size_t>(v)] = w;
            // This branch ends when t has already been given another mate, or at the root, where t
            // is 0 and mate[0] stays 0.
            if (mate[static_cast<size_t>(t)] != v) continue;
            const int32_t l = search_label[static_cast<size_t>(v)];
            if (l <= n) {
                mate[static_cast<size_t>(t)] = l;
                stack.push_back({l, t});
            } else {
                const int32_t a = edge_ends[static_cast<size_t>(l)],
                              b = edge_ends[static_cast<size_t>(l) - 1];
                // Pushed in reverse, so that (a, b) and everything nested in it finish before (b,
                // a) starts.
                stack.push_back({b, a});
                stack.push_back({a, b});
            }
        }
    }

    // With parallel edges this gives the first match in x's list, which may differ from the entry
    // being scanned but has the same ends.
    int32_t FindEdgeLabel(int32_t x, int32_t y) {
        for (int64_t a = list_start[static_cast<size_t>(x)];
             a < list_start[static_cast<size_t>(x) + 1]; ++a) {
            ++c->find_edge_steps;
            const int32_t l = list_labels[static_cast<size_t>(a)];
            if (edge_ends[static_cast<size_t>(l)] == y ||
                edge_ends[static_cast<size_t>(l) - 1] == y)
                return l;
        }
        return 0;
    }

    // Goes from a non-outer vertex on an alternating path to the next one towards the root, or to
    // 0 past the last. The mate of r must carry a vertex label, since the label is used as an
    // index.
    int32_t Step(int32_t r) const {
        return first_nonouter[static_cast<size_t>(
            search_label[static_cast<size_t>(mate[static_cast<size_t>(r)])])];
    }

    void LabelPath(int32_t v, int32_t l, int32_t j) {
        while (v != j) {
            search_label[static_cast<size_t>(v)] = l;
            first_nonouter[static_cast<size_t>(v)] = j;
            outer_queue[static_cast<size_t>(++queue_tail)] = v;
            ++c->vertices_labelled;
            v = Step(v);
        }
    }

    void LabelByEdge(int32_t x, int32_t y) {
        ++c->label_by_edge;
        // Looked up before the test below, so a fruitless call still adds to find_edge_steps.
        const int32_t l = FindEdgeLabel(x, y);
        int32_t r = first_nonouter[static_cast<size_t>(x)],
                s = first_nonouter[static_cast<size_t>(y)];
        if (r == s) return;
        ++c->label_by_edge_fruitful;
        // Flagging with the negated label keeps the vertex non-outer for the sign tests, and
        // differs from -1 and from other edges' flags.
        search_label[static_cast<size_t>(r)] = -l;
        search_label[static_cast<size_t>(s)] = -l;
        int32_t join;
        for (;;) {
            // The two walks take turns until one reaches 0, after which the other goes on alone: r
            // = 0, s = 5 swaps to r = 5, s = 0, and later rounds leave s alone. Slot 0 gets
            // flagged too, so the loop stops there with join 0 if the paths share no vertex.
            if (s != 0) std::swap(r, s);
            r = Step(r);
            ++c->flag_steps;
            if (search_label[static_cast<size_t>(r)] == -l) {
                join = r;
                break;
            }
            search_label[static_cast<size_t>(r)] = -l;
        }
        LabelPath(first_nonouter[static_cast<size_t>(x)], l, join);
        LabelPath(first_nonouter[static_cast<size_t>(y)], l, join);
        // Must follow both LabelPath calls: a positive label here shows that q's first non-outer
        // vertex has just become outer, so join takes its place.
        for (int32_t k = 1; k <= queue_tail; ++k) {
            ++c->queue_pass_steps;
            const int32_t q = outer_queue[static_cast<size_t>(k)];
            if (search_label[static_cast<size_t>(first_nonouter[static_cast<size_t>(q)])] > 0)
                first_nonouter[static_cast<size_t>(q)] = join;
        }
    }

    void Search(int32_t root) {
        ++c->searches;
        queue_tail = 1;
        outer_queue[1] = root;
        // first_nonouter[root] needs no write, because an unmatched vertex still has the 0 it was
        // given at the start.
        search_label[static_cast<size_t>(root)] = 0;
        bool augmented = false;
        for (int32_t head = 0; head != queue_tail && !augmented;) {
            const int32_t x = outer_queue[static_cast<size_t>(++head)];
            for (int64_t a = list_start[static_cast<size_t>(x)];
                 a < list_start[static_cast<size_t>(x) + 1]; ++a) {
                ++c->edges_scanned;
                const int32_t y = Other(list_labels[static_cast<size_t>(a)], x);
                // The root is unmatched as well, so without the second test an edge back to it
                // would pass for an augmenting path.
                if (mate[static_cast<size_t>(y)] == 0 && y != root) {
                    mate[static_cast<size_t>(y)] = x;
                    Rematch(x, y);
                    augmented = true;
                    break;
                }
                if (search_label[static_cast<size_t>(y)] >= 0) {
                    LabelByEdge(x, y);
                    continue;
                }
                const int32_t v = mate[static_cast<size_t>(y)];
                // A non-outer y whose mate is already outer adds nothing, and skipping it keeps a
                // vertex from being queued twice, so n + 1 queue slots are enough.
                if (search_label[static_cast<size_t>(v)] < 0) {
                    search_label[static_cast<size_t>(v)] = x;
                    first_nonouter[static_cast<size_t>(v)] = y;
                    outer_queue[static_cast<size_t>(++queue_tail)] = v;
                    ++c->vertices_labelled;
                }
            }
        }
        if (!augmented) ++c->failed_searches;
        // Slot 0 is cleared too, as a join walk may have flagged it. first_nonouter keeps old
        // values, which are overwritten when a vertex next becomes outer.
        for (auto& s : search_label) s = -1;
        c->reset_slots += n + 1;
        queue_tail = 0;
    }
};

}  // namespace

std::vector<int32_t> RunProcedure(const InsertedEdges& input, WorkCounts* counts) {
    Procedure p;
    p.c = counts;
    p.BuildIncidence(input);
    p.GreedyMatch();
    // The mate is tested again for each i because an earlier search may have matched it.
    for (int32_t i = 1; i <= p.n; ++i)
        if (p.mate[static_cast<size_t>(i)] == 0) p.Search(i);
    // A member of a local is not moved implicitly on return, so without std::move the table would
    // be copied.
    return std::move(p.mate);
}

}  // namespace talvisk_bench

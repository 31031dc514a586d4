/*
 * Checks that a matching has the largest possible size, apart from the code that made it.
 * MatchingFault first makes sure that mate describes a matching of the graph, FindBarrier then
 * grows an alternating forest from it to get a vertex set, and CheckTutteBerge counts the odd
 * components left without that set and compares the bound with the matched vertices.
 * CertifyMaximum runs them in that order, which matters because the forest search follows mate
 * entries as indices. Vertices run from 1 to n, and 0 stands for none.
 */
#include "tests/matching/tutte_berge.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <utility>

namespace testgraphs {

namespace {

std::vector<std::vector<int32_t>> Adjacency(int32_t n, const EdgeList& edges) {
    // Edge ends index the lists directly, so they must lie in 1..n. Loops are dropped since they
    // can be in no matching; repeated edges stay, which costs only time.
    std::vector<std::vector<int32_t>> adj(static_cast<size_t>(n) + 1);
    for (const auto& e : edges) {
        if (e.first == e.second) continue;
        adj[e.first].push_back(e.second);
        adj[e.second].push_back(e.first);
    }
    return adj;
}

// Path halving: each step links v to its grandparent, so the chain 1 to 2 to 3 becomes 1 to 3 and
// later lookups are shorter. The root itself does not change.
int32_t Root(std::vector<int32_t>& parent, int32_t v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
}

}  // namespace

std::string MatchingFault(int32_t n, const EdgeList& edges, const int32_t* mate) {
    std::set<std::pair<int32_t, int32_t>> present;
    for (const auto& e : edges)
        present.insert({std::min(e.first, e.second), std::max(e.first, e.second)});
    if (mate[0] != 0) return "slot 0 is not 0";
    for (int32_t v = 1; v <= n; ++v) {
        const int32_t w = mate[v];
        if (w == 0) continue;
        const std::string at = "vertex " + std::to_string(v) + " mate " + std::to_string(w);
        // The range test must come before the next line, which uses w as an index into mate.
        if (w < 1 || w > n || w == v) return at + ": no vertex";
        if (mate[w] != v) return at + ": not mutual";
        if (!present.count({std::min(v, w), std::max(v, w)})) return at + ": no such edge";
    }
    return "";
}

// A plain Edmonds forest: every unmatched vertex a root, blossoms contracted by relabelling
// their bases over all vertices. Slow but short; test graphs are small.
bool FindBarrier(int32_t n, const EdgeList& edges, const int32_t* mate,
                 std::vector<char>* barrier) {
    const auto adj = Adjacency(n, edges);
    const size_t slots = static_cast<size_t>(n) + 1;
    std::vector<int32_t> base(slots), parent(slots, 0), tree(slots, 0), queue;
    std::vector<char> even(slots, 0);
    std::iota(base.begin(), base.end(), 0);
    for (int32_t v = 1; v <= n; ++v) {
        if (mate[v] != 0) continue;
        even[v] = 1;
        tree[v] = v;
        queue.push_back(v);
    }
    // The base where the paths from bases a and b to their common root first meet.
    auto meet = [&](int32_t a, int32_t b) {
        std::vector<char> on_path(slots, 0);
        for (;;) {
            a = base[a];
            on_path[a] = 1;
            if (mate[a] == 0) break;
            a = parent[mate[a]];
        }
        // No root test is needed in this walk: both ends are in one tree, so it hits a marked base
        // at the root at the latest.
        for (;;) {
            b = base[b];
            if (on_path[b]) return b;
            b = parent[mate[b]];
        }
    };
    std::vector<char> in_blossom;
    // Walks from v up to the base b and flags the bases it passes. The parent links are turned
    // towards child so that later walks can go through the blossom the other way round.
    auto mark = [&](int32_t v, int32_t b, int32_t child) {
        while (base[v] != b) {
            in_blossom[base[v]] = in_blossom[base[mate[v]]] = 1;
            parent[v] = child;
            child = mate[v];
            v = parent[mate[v]];
        }
    };
    for (size_t head = 0; head < queue.size(); ++head) {
        const int32_t v = queue[head];
        for (int32_t to : adj[v]) {
            if (base[v] == base[to] || mate[v] == to) continue;
            if (even[to]) {
                if (tree[to] != tree[v]) return false;  // two trees meet: an augmenting path
                const int32_t b = meet(v, to);
                in_blossom.assign(slots, 0);
                mark(v, b, to);
                mark(to, b, v);
                for (int32_t u = 1; u <= n; ++u) {
                    if (!in_blossom[base[u]]) continue;
                    base[u] = b;
                    if (!even[u]) {
                        even[u] = 1;
                        tree[u] = tree[v];
                        queue.push_back(u);
                    }
                }
            } else if (parent[to] == 0) {
                parent[to] = v;
                tree[to] = tree[v];
                // Here to cannot be unmatched, for every unmatched vertex started out even, so m
                // is a real vertex.
                const int32_t m = mate[to];
                even[m] = 1;
                tree[m] = tree[v];
                queue.push_back(m);
            }
        }
    }
    barrier->assign(slots, 0);
    // Odd at the end means reached but not absorbed into a blossom. On the path 1-2-3 with 1 and 2
    // matched, 3 is a root, 2 is odd and 1 even, so the barrier is {2}.
    for (int32_t v = 1; v <= n; ++v) (*barrier)[v] = !even[v] && parent[v] != 0;
    return true;
}

std::string CheckTutteBerge(int32_t n, const EdgeList& edges, const int32_t* mate,
                            const std::vector<char>& barrier) {
    const std::string fault = MatchingFault(n, edges, mate);
    if (!fault.empty()) return "not a matching: " + fault;
    const size_t slots = static_cast<size_t>(n) + 1;
    std::vector<int32_t> parent(slots);
    std::iota(parent.begin(), parent.end(), 0);
    for (const auto& e : edges) {
        if (barrier[e.first] || barrier[e.second]) continue;
        parent[Root(parent, e.first)] = Root(parent, e.second);
    }
    std::vector<int64_t> size(slots, 0);
    int64_t removed = 0, matched = 0;
    for (int32_t v = 1; v <= n; ++v) {
        if (mate[v] != 0) ++matched;
        if (barrier[v]) {
            ++removed;
        } else {
            ++size[Root(parent, v)];
        }
    }
    int64_t odd = 0;
    for (int32_t v = 1; v <= n; ++v) odd += size[v] % 2;
    // For the path 1-2-3 with barrier {2}, the components {1} and {3} are odd, and 3 + 1 - 2 = 2
    // matched vertices, which the pair 1-2 meets.
    const int64_t bound = n + removed - odd;  // twice the largest possible matching
    if (matched != bound)
        return "matched vertices " + std::to_string(matched) + ", Tutte-Berge bound " +
               std::to_string(bound) + " (|A| = " + std::to_string(removed) + ", odd components " +
               std::to_string(odd) + ")";
    return "";
}

std::string CertifyMaximum(int32_t n, const EdgeList& edges, const int32_t* mate) {
    const std::string fault = MatchingFault(n, edges, mate);
    if (!fault.empty()) return "not a matching: " + fault;
    std::vector<char> barrier;
    if (!FindBarrier(n, edges, mate, &barrier)) return "an augmenting path exists";
    return CheckTutteBerge(n, edges, mate, barrier);
}

}  // namespace testgraphs

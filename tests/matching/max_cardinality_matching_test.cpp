#include "matching/max_cardinality_matching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/matching/graph_builders.h"
#include "tests/matching/graph_families.h"
#include "tests/matching/lemon_oracle.h"
#include "tests/matching/plain_matching.h"

namespace {

using talvisk::MatchingFault;
using testgraphs::Build;
using testgraphs::EdgeList;

std::vector<int32_t> Fast(const talvisk::Vertex* g, MatchingFault* fault = nullptr) {
    MatchingFault outcome = MatchingFault::Internal;
    talvisk::MateTable mates = talvisk::MaxCardinalityMatching(g, &outcome);
    if (fault) *fault = outcome;
    if (!mates) return {};
    return std::vector<int32_t>(mates.get(), mates.get() + talvisk::VertexCount(g) + 1);
}

// What a user relies on: slot 0 is 0, the table is symmetric, pairs only neighbours and
// its cardinality is LEMON's. Returns an empty string when all hold.
std::string CheckMatching(int32_t n, const EdgeList& edges, const std::vector<int32_t>& mate) {
    if (mate.size() != static_cast<size_t>(n) + 1) return "table size";
    if (mate[0] != 0) return "slot 0";
    std::set<std::pair<int32_t, int32_t>> adjacent;
    for (const auto& e : edges) {
        adjacent.insert(e);
        adjacent.insert({e.second, e.first});
    }
    int64_t pairs = 0;
    for (int32_t v = 1; v <= n; ++v) {
        const int32_t w = mate[v];
        if (w == 0) continue;
        if (w < 1 || w > n || mate[w] != v) return "not symmetric at " + std::to_string(v);
        if (w == v || !adjacent.count({v, w})) return "not an edge: " + std::to_string(v);
        if (v < w) ++pairs;
    }
    const int64_t best = testgraphs::LemonMatchingSize(n, edges);
    if (pairs != best)
        return "cardinality " + std::to_string(pairs) + " instead of " + std::to_string(best);
    return "";
}

struct KnownCase {
    const char* name;
    int32_t n;
    EdgeList edges;  // in insertion order
    std::vector<int32_t> mate;
};

TEST(MaxCardinalityMatching, KnownTables) {
    const std::vector<KnownCase> cases = {
        // Triangle with a pendant vertex: the augmenting path runs through an edge label.
        {"worked example", 4, {{1, 3}, {1, 2}, {2, 3}, {3, 4}}, {0, 2, 1, 4, 3}},
        // The search from 3 makes every vertex outer and fails.
        {"triangle", 3, {{1, 2}, {1, 3}, {2, 3}}, {0, 2, 1, 0}},
        {"no vertices", 0, {}, {0}},
        {"no edges", 3, {}, {0, 0, 0, 0}},
        {"isolated vertices kept at 0", 5, {{2, 4}}, {0, 0, 4, 0, 2, 0}},
        // Greedy matches everything: 1 takes 2, the edge it entered last from its list.
        {"greedy complete", 4, {{1, 2}, {3, 4}, {1, 3}}, {0, 2, 1, 4, 3}},
        {"parallel edges", 3, {{1, 2}, {1, 2}, {2, 3}, {2, 3}}, {0, 2, 1, 0}},
        // Greedy pairs 1-2; the search from 3 augments along 3-1-2-4.
        {"augmenting path", 4, {{1, 2}, {1, 3}, {2, 4}}, {0, 3, 4, 1, 2}},
        // A loop is skipped by the incidence lists but counted in the edge count.
        {"loop", 2, {{1, 1}, {1, 2}}, {0, 2, 1}},
    };
    for (const KnownCase& c : cases) {
        SCOPED_TRACE(c.name);
        talvisk::GraphPtr g = Build(c.n, c.edges);
        MatchingFault fault = MatchingFault::Internal;
        EXPECT_EQ(Fast(g.get(), &fault), c.mate);
        EXPECT_EQ(fault, MatchingFault::None);
        EXPECT_EQ(plain::MaxCardinalityMatching(g.get()), c.mate);
    }
}

TEST(MaxCardinalityMatching, RefusesBrokenGraphs) {
    EXPECT_TRUE(Fast(nullptr).empty());
    MatchingFault fault = MatchingFault::None;
    talvisk::MaxCardinalityMatching(nullptr, &fault);
    EXPECT_EQ(fault, MatchingFault::BadGraph);

    {  // a neighbour beyond n
        talvisk::GraphPtr g = Build(3, {{1, 2}, {2, 3}});
        g.get()[1].adj->to = 4;
        EXPECT_TRUE(Fast(g.get(), &fault).empty());
        EXPECT_EQ(fault, MatchingFault::BadGraph);
        g.get()[1].adj->to = 2;  // the graph's release follows the lists
    }
    {  // a degree longer than its list
        talvisk::GraphPtr g = Build(3, {{1, 2}, {2, 3}});
        g.get()[1].degree = 3;
        EXPECT_TRUE(Fast(g.get(), &fault).empty());
        EXPECT_EQ(fault, MatchingFault::BadGraph);
        g.get()[1].degree = 1;
    }
}

// Path p1 - p2 - ... - pn numbered so that greedy matches the inner pairs (p2,p3), (p4,p5), ...
// and leaves both ends free: the one search augments from end to end and Rematch nests n/2
// levels deep in the recursive form.
TEST(MaxCardinalityMatching, MillionVertexPathAugmentsEndToEnd) {
    const int32_t n = 1000000;
    std::vector<int32_t> number(n + 1);  // number[position]
    number[1] = n - 1;
    number[n] = n;
    for (int32_t p = 2; p <= n - 1; ++p) number[p] = p - 1;
    talvisk::GraphPtr g(talvisk::CreateGraph(n));
    for (int32_t p = 2; p + 1 <= n - 1; ++p)
        ASSERT_TRUE(talvisk::InsertEdge(g.get(), number[p], number[p + 1], 1));
    ASSERT_TRUE(talvisk::InsertEdge(g.get(), number[1], number[2], 1));
    ASSERT_TRUE(talvisk::InsertEdge(g.get(), number[n - 1], number[n], 1));

    MatchingFault fault = MatchingFault::Internal;
    const std::vector<int32_t> mate = Fast(g.get(), &fault);
    ASSERT_EQ(fault, MatchingFault::None);
    ASSERT_EQ(mate.size(), static_cast<size_t>(n) + 1);
    for (int32_t p = 1; p <= n; p += 2) {
        ASSERT_EQ(mate[number[p]], number[p + 1]) << "position " << p;
        ASSERT_EQ(mate[number[p + 1]], number[p]) << "position " << p + 1;
    }
}

// ---- random graphs: the production path against the plain procedure and LEMON ----

struct RandomGraph {
    int32_t n = 0;
    EdgeList edges;
};

using Rng = std::mt19937_64;

int32_t Uniform(Rng& rng, int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
}

// Random numbering and orientation, shuffled insertion order: list orders vary from graph to
// graph, and with them the procedure's choices.
RandomGraph Scramble(Rng& rng, int32_t n, EdgeList edges) {
    std::vector<int32_t> perm(n + 1);
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin() + 1, perm.end(), rng);
    for (auto& e : edges) {
        e = {perm[e.first], perm[e.second]};
        if (rng() & 1) std::swap(e.first, e.second);
    }
    std::shuffle(edges.begin(), edges.end(), rng);
    return {n, edges};
}

// Up to most random chords between the first n vertices (a drawn self-loop is skipped).
void AddChords(Rng& rng, int32_t n, int32_t most, EdgeList& edges) {
    const int32_t extra = Uniform(rng, 0, most);
    for (int32_t i = 0; i < extra; ++i) {
        const int32_t u = Uniform(rng, 1, n);
        const int32_t v = Uniform(rng, 1, n);
        if (u != v) edges.push_back({u, v});
    }
}

// A path of 1 to max_len new vertices n+1, n+2, ... hung on a random vertex of 1..attach_hi.
void HangPath(Rng& rng, int32_t max_len, int32_t attach_hi, int32_t& n, EdgeList& edges) {
    const int32_t len = Uniform(rng, 1, max_len);
    edges.push_back({Uniform(rng, 1, attach_hi), n + 1});
    for (int32_t k = 1; k < len; ++k) edges.push_back({n + k, n + k + 1});
    n += len;
}

RandomGraph Sparse(Rng& rng) {  // isolated vertices and parallel edges come with it
    const int32_t n = Uniform(rng, 1, 80);
    const int32_t m = Uniform(rng, 0, 2 * n);
    EdgeList edges;
    for (int32_t i = 0; i < m && n > 1; ++i) {
        const int32_t u = Uniform(rng, 1, n);
        int32_t v = Uniform(rng, 1, n - 1);
        if (v >= u) ++v;
        edges.push_back({u, v});
    }
    return Scramble(rng, n, edges);
}

RandomGraph Dense(Rng& rng) {
    const int32_t n = Uniform(rng, 2, 28);
    const double p = std::uniform_real_distribution<double>(0.3, 0.95)(rng);
    EdgeList edges;
    for (int32_t u = 1; u <= n; ++u)
        for (int32_t v = u + 1; v <= n; ++v)
            if (std::bernoulli_distribution(p)(rng)) edges.push_back({u, v});
    return Scramble(rng, n, edges);
}

// Odd cycles joined at random vertices and by chords: nested blossoms.
RandomGraph OddCycles(Rng& rng) {
    const int32_t cycles = Uniform(rng, 1, 8);
    EdgeList edges;
    int32_t n = 0;
    for (int32_t c = 0; c < cycles; ++c) {
        const int32_t len = 2 * Uniform(rng, 1, 5) + 1;
        const int32_t first = n + 1;
        for (int32_t k = 0; k < len; ++k) edges.push_back({first + k, first + (k + 1) % len});
        if (n > 0) edges.push_back({Uniform(rng, 1, n), Uniform(rng, first, first + len - 1)});
        n += len;
    }
    const int32_t chords = Uniform(rng, 0, n / 3);
    for (int32_t i = 0; i < chords; ++i) {
        const int32_t u = Uniform(rng, 1, n);
        const int32_t v = Uniform(rng, 1, n);
        if (u != v) edges.push_back({u, v});
    }
    const int32_t pendants = Uniform(rng, 0, 4);
    for (int32_t i = 0; i < pendants; ++i) {
        ++n;
        edges.push_back({Uniform(rng, 1, n - 1), n});
    }
    return Scramble(rng, n, edges);
}

// Long paths and chains of triangles with a few extra edges: long augmenting paths.
RandomGraph LongPaths(Rng& rng) {
    const int32_t n = Uniform(rng, 2, 600);
    EdgeList edges;
    const bool triangles = rng() & 1;
    for (int32_t v = 1; v < n; ++v) {
        edges.push_back({v, v + 1});
        if (triangles && v + 2 <= n && v % 2 == 1) edges.push_back({v, v + 2});
    }
    AddChords(rng, n, 3, edges);
    return Scramble(rng, n, edges);
}

// A clique with short paths hung on its vertices: every search crosses the clique.
RandomGraph CliquePaths(Rng& rng) {
    const int32_t clique = Uniform(rng, 3, 12);
    EdgeList edges;
    for (int32_t u = 1; u <= clique; ++u)
        for (int32_t v = u + 1; v <= clique; ++v) edges.push_back({u, v});
    int32_t n = clique;
    const int32_t paths = Uniform(rng, 1, 2 * clique);
    for (int32_t p = 0; p < paths; ++p) HangPath(rng, 8, clique, n, edges);
    return Scramble(rng, n, edges);
}

// A clique, one of whose vertices (the hub) is joined to all but the last vertex of short
// paths. Searches from path vertices cross the clique, whose vertices share their closed
// neighbourhoods; parallel edges inside the clique and construction order kept or not vary it.
RandomGraph HubPaths(Rng& rng) {
    const int32_t clique = Uniform(rng, 16, 40);
    EdgeList edges;
    for (int32_t u = 1; u <= clique; ++u)
        for (int32_t v = u + 1; v <= clique; ++v) edges.push_back({u, v});
    const int32_t doubled = (rng() & 1) ? Uniform(rng, 1, clique) : 0;
    for (int32_t i = 0; i < doubled; ++i) {
        const int32_t u = Uniform(rng, 1, clique);
        const int32_t v = Uniform(rng, 1, clique);
        if (u != v) edges.push_back({u, v});
    }
    const int32_t hub = Uniform(rng, 1, clique);
    int32_t n = clique;
    const int32_t paths = Uniform(rng, 1, 3 * clique);
    for (int32_t p = 0; p < paths; ++p) {
        const int32_t len = Uniform(rng, 2, 8);
        for (int32_t k = 1; k <= len; ++k) {
            if (k < len) edges.push_back({n + k, n + k + 1});
            if (k < len) edges.push_back({hub, n + k});
        }
        n += len;
    }
    if (rng() & 1) return Scramble(rng, n, edges);
    // Path vertices renumbered at random, the edges in construction order.
    std::vector<int32_t> number(n + 1);
    std::iota(number.begin(), number.end(), 0);
    std::shuffle(number.begin() + clique + 1, number.end(), rng);
    for (auto& e : edges) e = {number[e.first], number[e.second]};
    return {n, edges};
}

// Several cliques of 16 and more, some sharing vertices, joined by paths and sparse extra
// edges: twin groups of high degree that the searches meet in many states.
RandomGraph Cliques(Rng& rng) {
    EdgeList edges;
    int32_t n = 0;
    const int32_t count = Uniform(rng, 1, 4);
    for (int32_t c = 0; c < count; ++c) {
        const int32_t size = Uniform(rng, 16, 30);
        const int32_t shared = n > 0 ? Uniform(rng, 0, 2) : 0;
        std::vector<int32_t> members;
        for (int32_t k = 0; k < shared; ++k) members.push_back(Uniform(rng, 1, n));
        while (static_cast<int32_t>(members.size()) < size) members.push_back(++n);
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        for (size_t a = 0; a < members.size(); ++a)
            for (size_t b = a + 1; b < members.size(); ++b)
                edges.push_back({members[a], members[b]});
    }
    const int32_t tails = Uniform(rng, 0, 2 * n);
    for (int32_t t = 0; t < tails; ++t) HangPath(rng, 5, n, n, edges);
    AddChords(rng, n, n / 4, edges);
    return Scramble(rng, n, edges);
}

// A sparse random graph with every vertex blown up into a group of twins: a clique of odd
// size, each member joined to every member of the neighbouring groups. A few members get a
// pendant path of their own, which takes them out of their group. Blossoms form at every
// scale, and many twin groups of high degree take part in them.
RandomGraph BlownUp(Rng& rng) {
    const int32_t base = Uniform(rng, 2, 12);
    EdgeList base_edges;
    for (int32_t u = 2; u <= base; ++u) base_edges.push_back({Uniform(rng, 1, u - 1), u});
    const int32_t chords = Uniform(rng, 0, base);
    for (int32_t i = 0; i < chords; ++i) {
        const int32_t u = Uniform(rng, 1, base);
        const int32_t v = Uniform(rng, 1, base);
        if (u != v) base_edges.push_back({u, v});
    }
    std::vector<int32_t> first(base + 2);
    first[1] = 1;
    for (int32_t g = 1; g <= base; ++g) first[g + 1] = first[g] + 2 * Uniform(rng, 1, 5) + 1;
    int32_t n = first[base + 1] - 1;
    EdgeList edges;
    for (int32_t g = 1; g <= base; ++g)
        for (int32_t u = first[g]; u < first[g + 1]; ++u)
            for (int32_t v = u + 1; v < first[g + 1]; ++v) edges.push_back({u, v});
    for (const auto& e : base_edges)
        for (int32_t u = first[e.first]; u < first[e.first + 1]; ++u)
            for (int32_t v = first[e.second]; v < first[e.second + 1]; ++v) edges.push_back({u, v});
    const int32_t tails = Uniform(rng, 0, base);
    for (int32_t t = 0; t < tails; ++t) HangPath(rng, 4, n, n, edges);
    return Scramble(rng, n, edges);
}

void Differential(const char* family, RandomGraph (*make)(Rng&), int graphs, uint64_t seed) {
    Rng rng(seed);
    for (int k = 0; k < graphs; ++k) {
        const RandomGraph r = make(rng);
        talvisk::GraphPtr g = Build(r.n, r.edges);
        MatchingFault fault = MatchingFault::Internal;
        const std::vector<int32_t> fast = Fast(g.get(), &fault);
        ASSERT_EQ(fault, MatchingFault::None) << family << " graph " << k;
        ASSERT_EQ(fast, plain::MaxCardinalityMatching(g.get())) << family << " graph " << k;
        ASSERT_EQ(CheckMatching(r.n, r.edges, fast), "") << family << " graph " << k;
    }
}

TEST(MaxCardinalityMatching, SameTableAsPlainProcedureOnRandomGraphs) {
    Differential("sparse", Sparse, 3000, 11);
    Differential("dense", Dense, 1500, 12);
    Differential("odd cycles", OddCycles, 3000, 13);
    Differential("long paths", LongPaths, 500, 14);
    Differential("clique with paths", CliquePaths, 1000, 16);
    Differential("hub and paths", HubPaths, 1000, 17);
    Differential("cliques", Cliques, 1000, 18);
    Differential("blown up", BlownUp, 2000, 20);
}

// A raised flag stops the searches (here at the first one) with nothing returned; lowered, the
// same workspace-free call gives the full table again.
TEST(MaxCardinalityMatching, StopFlagEndsTheSearchesAndTheNextCallWorks) {
    Rng rng(19);
    const RandomGraph r = HubPaths(rng);
    talvisk::GraphPtr g = Build(r.n, r.edges);
    volatile int stop = 1;
    MatchingFault fault = MatchingFault::None;
    EXPECT_EQ(talvisk::MaxCardinalityMatching(g.get(), &fault, &stop), nullptr);
    EXPECT_EQ(fault, MatchingFault::Stopped);
    stop = 0;
    talvisk::MateTable mates = talvisk::MaxCardinalityMatching(g.get(), &fault, &stop);
    ASSERT_NE(mates, nullptr);
    EXPECT_EQ(fault, MatchingFault::None);
    EXPECT_EQ(std::vector<int32_t>(mates.get(), mates.get() + r.n + 1),
              plain::MaxCardinalityMatching(g.get()));
}

// Bigger graphs, where searches fail over large explored regions and touch many slots.
TEST(MaxCardinalityMatching, SameTableAsPlainProcedureOnLargerGraphs) {
    Rng rng(15);
    for (int k = 0; k < 12; ++k) {
        const int32_t n = Uniform(rng, 1000, 4000);
        const int32_t m = Uniform(rng, n / 2, 3 * n);
        EdgeList edges;
        for (int32_t i = 0; i < m; ++i) {
            const int32_t u = Uniform(rng, 1, n);
            const int32_t v = Uniform(rng, 1, n);
            if (u != v) edges.push_back({u, v});
        }
        talvisk::GraphPtr g = Build(n, edges);
        const std::vector<int32_t> fast = Fast(g.get());
        ASSERT_EQ(fast, plain::MaxCardinalityMatching(g.get())) << "graph " << k;
        ASSERT_EQ(CheckMatching(n, edges, fast), "") << "graph " << k;
    }
}

// The benchmark's families in small: the greedy pass completes cliquepaths (no incidence lists
// are built then), and hubpaths and the shuffled clique-paths work the twin groups.
TEST(MaxCardinalityMatching, SameTableAsPlainProcedureOnEveryBenchmarkFamily) {
    for (const int32_t n : {200, 3000}) {
        for (const auto& f : testgraphs::Families(n, 5 + n)) {
            talvisk::GraphPtr g = Build(f.n, f.edges);
            MatchingFault fault = MatchingFault::Internal;
            const std::vector<int32_t> fast = Fast(g.get(), &fault);
            ASSERT_EQ(fault, MatchingFault::None) << f.name << " n=" << n;
            ASSERT_EQ(fast, plain::MaxCardinalityMatching(g.get())) << f.name << " n=" << n;
            ASSERT_EQ(CheckMatching(f.n, f.edges, fast), "") << f.name << " n=" << n;
        }
    }
}

// A sequence whose lower ends do not ascend is matched over its own numbering: the greedy pass
// then walks the incidence lists. Its mates follow the labels, so a table stands for the rule.
TEST(MaxCardinalityMatching, SequenceOutOfOrderIsMatchedInItsOwnNumbering) {
    struct OrderCase {
        const char* name;
        int32_t n;
        std::vector<int32_t> ends;  // pairs, lower end first
        std::vector<int32_t> mate;
    };
    const std::vector<OrderCase> cases = {
        // Turns go by vertex, not by run: 1 takes 3 (its edge entered last) before 2's turn,
        // and 2, both neighbours taken, stays free.
        {"lower ends descending", 3, {2, 3, 1, 2, 1, 3}, {0, 3, 0, 1}},
        // The path 4-1-2-3 with 1-2 entered last: greedy takes 1-2, the search from 3
        // augments through it.
        {"augmenting path", 4, {2, 3, 1, 4, 1, 2}, {0, 4, 3, 2, 1}},
    };
    for (const OrderCase& c : cases) {
        talvisk::MatchingEdges edges;
        edges.vertex_count = c.n;
        edges.count = static_cast<int64_t>(c.ends.size() / 2);
        edges.ends = static_cast<int32_t*>(std::malloc(c.ends.size() * sizeof(int32_t)));
        ASSERT_NE(edges.ends, nullptr);
        std::copy(c.ends.begin(), c.ends.end(), edges.ends);
        MatchingFault fault = MatchingFault::Internal;
        talvisk::MateTable mates = talvisk::MaxCardinalityMatching(edges, &fault);
        ASSERT_NE(mates, nullptr) << c.name;
        EXPECT_EQ(fault, MatchingFault::None) << c.name;
        EXPECT_EQ(std::vector<int32_t>(mates.get(), mates.get() + c.n + 1), c.mate) << c.name;
    }
}

}  // namespace

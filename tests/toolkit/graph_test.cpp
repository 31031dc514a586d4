#include "matching/graph.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace talvisk {
namespace {

// Checks every invariant of the store: list lengths equal degrees, pred/succ agree, twins
// are mutual, lie in the right list and carry the same weight, and EdgeCount agrees.
void ExpectConsistent(const Vertex* g) {
    int64_t halves = 0;
    for (int32_t u = 1; u <= VertexCount(g); ++u) {
        int32_t length = 0;
        const HalfEdge* previous = nullptr;
        for (const HalfEdge* h = g[u].adj; h != nullptr; previous = h, h = h->succ) {
            ++length;
            ASSERT_EQ(h->pred, previous) << "vertex " << u;
            ASSERT_EQ(h->twin->twin, h);
            ASSERT_EQ(h->twin->to, u);
            ASSERT_EQ(h->twin->weight, h->weight);
            bool twin_in_list = false;
            for (const HalfEdge* t = g[h->to].adj; t != nullptr; t = t->succ) {
                twin_in_list |= t == h->twin;
            }
            ASSERT_TRUE(twin_in_list) << "edge " << u << "-" << h->to;
        }
        ASSERT_EQ(length, g[u].degree) << "vertex " << u;
        halves += length;
    }
    ASSERT_EQ(halves % 2, 0);
    ASSERT_EQ(EdgeCount(g), halves / 2);
}

// (to, weight) of u's list from the head.
std::vector<std::pair<int32_t, int32_t>> List(const Vertex* g, int32_t u) {
    std::vector<std::pair<int32_t, int32_t>> list;
    for (const HalfEdge* h = g[u].adj; h != nullptr; h = h->succ)
        list.emplace_back(h->to, h->weight);
    return list;
}

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

TEST(GraphStore, CreateGivesIsolatedLabelledVertices) {
    GraphPtr empty(CreateGraph(0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(VertexCount(empty.get()), 0);
    EXPECT_EQ(EdgeCount(empty.get()), 0);

    GraphPtr g(CreateGraph(4));
    ASSERT_TRUE(g);
    EXPECT_EQ(VertexCount(g.get()), 4);
    for (int32_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(g.get()[i].label, i);
        EXPECT_EQ(g.get()[i].degree, 0);
        EXPECT_EQ(g.get()[i].adj, nullptr);
    }
    EXPECT_EQ(CreateGraph(-1), nullptr);
}

TEST(GraphStore, InsertPutsNewestFirstAndBothHalvesInOneBlock) {
    GraphPtr g(CreateGraph(3));
    ASSERT_TRUE(InsertEdge(g.get(), 1, 2, 7));
    const HalfEdge* first = g.get()[1].adj;
    ASSERT_TRUE(InsertEdge(g.get(), 1, 3, 9));
    EXPECT_EQ(List(g.get(), 1), (Pairs{{3, 9}, {2, 7}}));
    EXPECT_EQ(List(g.get(), 2), (Pairs{{1, 7}}));
    EXPECT_EQ(List(g.get(), 3), (Pairs{{1, 9}}));
    EXPECT_EQ(EdgeCount(g.get()), 2);
    // u's half starts the block and v's half directly follows it.
    EXPECT_EQ(first->twin, first + 1);
    EXPECT_EQ(g.get()[2].adj, first + 1);
    ExpectConsistent(g.get());
}

TEST(GraphStore, ParallelEdgesAndLocateFindsTheNewest) {
    GraphPtr g(CreateGraph(2));
    ASSERT_TRUE(InsertEdge(g.get(), 1, 2, 1));
    ASSERT_TRUE(InsertEdge(g.get(), 1, 2, 2));
    EXPECT_EQ(g.get()[1].degree, 2);
    EXPECT_EQ(g.get()[2].degree, 2);
    EXPECT_EQ(EdgeCount(g.get()), 2);
    ASSERT_NE(LocateEdge(g.get(), 1, 2), nullptr);
    EXPECT_EQ(LocateEdge(g.get(), 1, 2)->weight, 2);
    EXPECT_EQ(LocateEdge(g.get(), 2, 1)->weight, 2);
    EXPECT_EQ(LocateEdge(g.get(), 1, 1), nullptr);
    ExpectConsistent(g.get());
}

TEST(GraphStore, LoopPutsBothHalvesAtTheHead) {
    GraphPtr g(CreateGraph(2));
    ASSERT_TRUE(InsertEdge(g.get(), 1, 2, 5));
    ASSERT_TRUE(InsertEdge(g.get(), 1, 1, 8));
    HalfEdge* head = g.get()[1].adj;
    // The second half went in last, so it leads; the first half follows.
    EXPECT_EQ(head->twin, head->succ);
    EXPECT_EQ(head->succ, head - 1);
    EXPECT_EQ(List(g.get(), 1), (Pairs{{1, 8}, {1, 8}, {2, 5}}));
    EXPECT_EQ(g.get()[1].degree, 3);
    EXPECT_EQ(EdgeCount(g.get()), 2);
    ExpectConsistent(g.get());
    EXPECT_EQ(DeleteEdge(g.get(), head), 1);
    EXPECT_EQ(List(g.get(), 1), (Pairs{{2, 5}}));
    ExpectConsistent(g.get());
}

TEST(GraphStore, DeleteNullChangesNothing) {
    GraphPtr g(CreateGraph(2));
    ASSERT_TRUE(InsertEdge(g.get(), 1, 2, 3));
    EXPECT_EQ(DeleteEdge(g.get(), nullptr), 0);
    EXPECT_EQ(EdgeCount(g.get()), 1);
    ExpectConsistent(g.get());
}

// Vertex 1 gets the list 1-5, 1-4, 1-3, 1-2; each case deletes one of them through a chosen
// half and checks both lists and the links.
TEST(GraphStore, DeleteAtHeadMiddleAndTailThroughEitherHalf) {
    struct Case {
        int32_t other;      // the edge 1-other is deleted
        bool through_twin;  // through the half in other's list
        Pairs remaining;
    };
    const std::vector<Case> table = {
        {5, false, {{4, 40}, {3, 30}, {2, 20}}},                                           // head
        {5, true, {{4, 40}, {3, 30}, {2, 20}}},  {3, false, {{5, 50}, {4, 40}, {2, 20}}},  // middle
        {3, true, {{5, 50}, {4, 40}, {2, 20}}},  {2, false, {{5, 50}, {4, 40}, {3, 30}}},  // tail
        {2, true, {{5, 50}, {4, 40}, {3, 30}}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(testing::Message()
                     << "edge 1-" << c.other << (c.through_twin ? " via twin" : ""));
        GraphPtr g(CreateGraph(5));
        for (int32_t v = 2; v <= 5; ++v) ASSERT_TRUE(InsertEdge(g.get(), 1, v, 10 * v));
        ASSERT_TRUE(
            InsertEdge(g.get(), c.other, 2 + (c.other == 2), 99));  // a neighbour's other edge
        HalfEdge* h =
            c.through_twin ? LocateEdge(g.get(), c.other, 1) : LocateEdge(g.get(), 1, c.other);
        ASSERT_NE(h, nullptr);
        const int32_t other_degree = g.get()[c.other].degree;
        EXPECT_EQ(DeleteEdge(g.get(), h), 1);
        EXPECT_EQ(List(g.get(), 1), c.remaining);
        EXPECT_EQ(g.get()[1].degree, 3);
        EXPECT_EQ(g.get()[c.other].degree, other_degree - 1);
        EXPECT_EQ(LocateEdge(g.get(), c.other, 1), nullptr);
        EXPECT_EQ(EdgeCount(g.get()), 4);
        ExpectConsistent(g.get());
    }
}

TEST(GraphStore, CloneCopiesEdgesAndCoordinatesButNotLabelsOrLoops) {
    GraphPtr g(CreateGraph(3));
    Graph source = g.get();
    for (int32_t i = 1; i <= 3; ++i) {
        source[i].label = 100 + i;
        source[i].xpos = 10 * i;
        source[i].ypos = -i;
    }
    ASSERT_TRUE(InsertEdge(source, 1, 2, 5));
    ASSERT_TRUE(InsertEdge(source, 3, 2, 6));
    ASSERT_TRUE(InsertEdge(source, 2, 2, 7));
    ASSERT_TRUE(InsertEdge(source, 1, 2, 8));

    GraphPtr copy(CloneGraph(source));
    ASSERT_TRUE(copy);
    ExpectConsistent(copy.get());
    EXPECT_EQ(VertexCount(copy.get()), 3);
    EXPECT_EQ(EdgeCount(copy.get()), 3);
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(copy.get()[i].label, i);
        EXPECT_EQ(copy.get()[i].xpos, 10 * i);
        EXPECT_EQ(copy.get()[i].ypos, -i);
    }
    // Added from each lower endpoint in the order of its list: 1-2 (8), 1-2 (5), then 2-3 (6).
    EXPECT_EQ(List(copy.get(), 1), (Pairs{{2, 5}, {2, 8}}));
    EXPECT_EQ(List(copy.get(), 2), (Pairs{{3, 6}, {1, 5}, {1, 8}}));
    EXPECT_EQ(List(copy.get(), 3), (Pairs{{2, 6}}));
    // The copy shares nothing with its source.
    source[1].adj->weight = 0;
    EXPECT_EQ(copy.get()[1].adj->weight, 5);

    GraphPtr empty(CreateGraph(0));
    GraphPtr empty_copy(CloneGraph(empty.get()));
    ASSERT_TRUE(empty_copy);
    EXPECT_EQ(VertexCount(empty_copy.get()), 0);
}

// Many insertions and deletions in a mixed order, ending with a release of loops and parallel
// edges: the sanitizer build turns any double or missed free into a failure.
TEST(GraphStore, ChurnKeepsInvariantsAndReleasesEveryBlock) {
    GraphPtr g(CreateGraph(6));
    uint32_t state = 12345;
    auto next = [&state](int32_t bound) {
        state = state * 1103515245u + 12345u;
        return static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(bound));
    };
    for (int round = 0; round < 2000; ++round) {
        const int32_t u = 1 + next(6);
        if (next(3) != 0 || g.get()[u].adj == nullptr) {
            ASSERT_TRUE(InsertEdge(g.get(), u, 1 + next(6), round));
        } else {
            HalfEdge* h = g.get()[u].adj;
            for (int32_t steps = next(g.get()[u].degree); steps > 0; --steps) h = h->succ;
            ASSERT_EQ(DeleteEdge(g.get(), h), 1);
        }
        if (round % 97 == 0) ExpectConsistent(g.get());
    }
    ExpectConsistent(g.get());
    ReleaseGraph(nullptr);
}

// Blocks come from slabs that the graph owns: a released block serves the next insertion, and
// whole slabs emptied in any order go back while the others keep their edges intact (the
// sanitizer build turns a stale slab into a failure).
TEST(GraphStore, ReleasedBlocksAreReusedAndEmptiedSlabsLeave) {
    GraphPtr g(CreateGraph(3));
    ASSERT_TRUE(InsertEdge(g.get(), 1, 2, 1));
    ASSERT_TRUE(InsertEdge(g.get(), 2, 3, 2));
    HalfEdge* first = g.get()[1].adj;
    ASSERT_EQ(DeleteEdge(g.get(), first + 1), 1);
    ASSERT_TRUE(InsertEdge(g.get(), 3, 1, 3));
    EXPECT_EQ(g.get()[3].adj, first);
    EXPECT_EQ(List(g.get(), 1), (Pairs{{3, 3}}));
    ExpectConsistent(g.get());

    const int32_t n = 400;
    GraphPtr big(CreateGraph(n));
    std::vector<std::pair<int32_t, int32_t>> edges;
    for (int32_t u = 1; u <= n; ++u)
        for (int32_t step = 1; step <= 60; ++step) edges.emplace_back(u, (u + step - 1) % n + 1);
    for (const auto& e : edges) ASSERT_TRUE(InsertEdge(big.get(), e.first, e.second, e.first));
    uint32_t state = 99;
    for (int round = 0; round < 3; ++round) {
        // Delete all but every seventh edge, in an order unrelated to the insertions.
        for (int32_t left = EdgeCount(big.get()); left > static_cast<int32_t>(edges.size()) / 7;
             --left) {
            state = state * 1103515245u + 12345u;
            int32_t u = 1 + static_cast<int32_t>((state >> 8) % n);
            while (big.get()[u].adj == nullptr) u = u % n + 1;
            ASSERT_EQ(DeleteEdge(big.get(), big.get()[u].adj), 1);
        }
        ExpectConsistent(big.get());
        for (int32_t k = 0; k < 5000; ++k)
            ASSERT_TRUE(InsertEdge(big.get(), 1 + k % n, 1 + (k * 7) % n, k));
        ExpectConsistent(big.get());
    }
}

}  // namespace
}  // namespace talvisk

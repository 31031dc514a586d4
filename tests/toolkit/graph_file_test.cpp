#include "matching/graph_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/toolkit/graph_file_cases.h"
#include "tests/toolkit/scratch_files.h"

namespace talvisk {
namespace {

using toolkit_test::Contents;
using toolkit_test::Scratch;
using toolkit_test::ScratchPath;
using toolkit_test::WithName;

const char kExample[] =
    "3 2 U\n"
    "1 10 0 0\n"
    "2 5\n"
    "2 20 4 0\n"
    "1 5\n"
    "3 6\n"
    "1 30 8 0\n"
    "2 6\n";

const char kExampleWritten[] =
    "3 2 U\n"
    "1 10 0 0 L\n"
    "2 5 L\n"
    "2 20 4 0 L\n"
    "3 6 L\n"
    "1 5 L\n"
    "1 30 8 0 L\n"
    "2 6 L\n";

GraphPtr Read(const std::string& path, std::string* error = nullptr) {
    int32_t count = -7;
    std::string ignored;
    GraphPtr g(ReadGraph(&count, path.c_str(), error != nullptr ? error : &ignored));
    if (g) {
        EXPECT_EQ(count, VertexCount(g.get()));
    }
    return g;
}

using graph_file_cases::Edges;

// Each edge once, as (lower, higher, weight), sorted.
Edges EdgesOf(const Vertex* g) {
    Edges edges;
    for (int32_t u = 1; u <= VertexCount(g); ++u) {
        for (const HalfEdge* h = g[u].adj; h != nullptr; h = h->succ) {
            if (u < h->to) edges.emplace_back(u, h->to, h->weight);
        }
    }
    std::sort(edges.begin(), edges.end());
    return edges;
}

TEST(GraphFile, WorkedExampleReadsAndWritesItsEightLines) {
    GraphPtr g = Read(Scratch("example.txt", kExample));
    ASSERT_TRUE(g);
    EXPECT_EQ(EdgesOf(g.get()), (Edges{{1, 2, 5}, {2, 3, 6}}));
    EXPECT_EQ(g.get()[2].adj->to, 3);  // the later edge leads vertex 2's list
    EXPECT_EQ(g.get()[2].label, 20);
    EXPECT_EQ(g.get()[3].xpos, 8);

    const std::string out = ScratchPath("example_out.txt");
    std::string error;
    ASSERT_TRUE(WriteGraph(g.get(), out.c_str(), &error)) << error;
    EXPECT_EQ(Contents(out), kExampleWritten);
}

TEST(GraphFile, LenientHeadersAndTrailingTextAreAccepted) {
    const auto& cases = graph_file_cases::LenientFiles();
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        GraphPtr g = Read(Scratch("lenient" + std::to_string(index++), c.text), &error);
        ASSERT_TRUE(g) << error;
        EXPECT_EQ(VertexCount(g.get()), c.n);
        EXPECT_EQ(EdgesOf(g.get()), c.edges);
    }
}

TEST(GraphFile, WrittenGraphReadsBackTheSame) {
    GraphPtr g(CreateGraph(5));
    for (int32_t i = 1; i <= 5; ++i) {
        g.get()[i].label = -10 * i;
        g.get()[i].xpos = 2147483647 - i;
        g.get()[i].ypos = -2147483647 - 1 + i;
    }
    const int32_t edges[][3] = {
        {1, 2, 0}, {4, 1, -5}, {2, 5, 2147483647}, {3, 5, -2147483647 - 1}, {1, 2, 9}};
    for (const auto& e : edges) ASSERT_TRUE(InsertEdge(g.get(), e[0], e[1], e[2]));

    const std::string path = ScratchPath("round_trip.txt");
    std::string error;
    ASSERT_TRUE(WriteGraph(g.get(), path.c_str(), &error)) << error;
    GraphPtr back = Read(path, &error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(VertexCount(back.get()), 5);
    for (int32_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(back.get()[i].label, g.get()[i].label);
        EXPECT_EQ(back.get()[i].xpos, g.get()[i].xpos);
        EXPECT_EQ(back.get()[i].ypos, g.get()[i].ypos);
        EXPECT_EQ(back.get()[i].degree, g.get()[i].degree);
    }
    EXPECT_EQ(EdgesOf(back.get()), EdgesOf(g.get()));
}

// Every fault is returned with its message and nothing stays allocated (the sanitizer build
// reports a leak otherwise).
TEST(GraphFile, MalformedFilesAreRefusedWithFileAndLine) {
    const auto& cases = graph_file_cases::MalformedFiles();
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = Scratch("bad" + std::to_string(index++), c.text);
        std::string error;
        GraphPtr g = Read(path, &error);
        EXPECT_FALSE(g);
        EXPECT_EQ(error, WithName(c.message, path));
    }
}

TEST(GraphFile, NumbersAtTheLimitsReadBack) {
    GraphPtr g = Read(Scratch("limits.txt", "1 0 U\n0 2147483647 -2147483648 -0\n"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g.get()[1].label, 2147483647);
    EXPECT_EQ(g.get()[1].xpos, -2147483647 - 1);
    EXPECT_EQ(g.get()[1].ypos, 0);
}

TEST(GraphFile, StreamFaultsNameTheFile) {
    std::string error;
    int32_t count = 0;
    EXPECT_EQ(ReadGraph(&count, "/nonexistent/graph.txt", &error), nullptr);
    EXPECT_EQ(error, "ReadGraph: file /nonexistent/graph.txt can't be opened\n");

    GraphPtr g(CreateGraph(1));
    EXPECT_FALSE(WriteGraph(g.get(), "/nonexistent/graph.txt", &error));
    EXPECT_EQ(error, "WriteGraph: file /nonexistent/graph.txt can't be opened\n");

    // Opening succeeds but the data cannot be stored.
    EXPECT_FALSE(WriteGraph(g.get(), "/dev/full", &error));
    EXPECT_EQ(error, "WriteGraph: file /dev/full could not be written completely\n");
}

// A graph file big enough to cross the reader's block boundaries many times.
TEST(GraphFile, LargeFileCrossesBlockBoundaries) {
    const int32_t n = 60000;
    std::string text = std::to_string(n) + " 0 U\n";
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t next = i % n + 1;
        const int32_t previous = (i + n - 2) % n + 1;
        text += "2 " + std::to_string(i) + " " + std::to_string(-i) + " 123456789 trailing text\n";
        text += std::to_string(next) + " " + std::to_string(i) + "\n";
        text += std::to_string(previous) + " " + std::to_string(previous) + "\n";
    }
    std::string error;
    GraphPtr g = Read(Scratch("cycle.txt", text), &error);
    ASSERT_TRUE(g) << error;
    EXPECT_EQ(EdgeCount(g.get()), n);
    for (int32_t i = 1; i <= n; ++i) {
        ASSERT_EQ(g.get()[i].degree, 2) << i;
        ASSERT_EQ(g.get()[i].xpos, -i);
    }
    ASSERT_NE(LocateEdge(g.get(), 1, n), nullptr);
    EXPECT_EQ(LocateEdge(g.get(), 1, n)->weight, n);
}

// Vertex fields, lists in order, and the block layout of InsertEdge (the lower endpoint's half
// first), vertex by vertex.
void ExpectSameStore(const Vertex* got_graph, const Vertex* want_graph) {
    const int32_t n = VertexCount(want_graph);
    ASSERT_EQ(VertexCount(got_graph), n);
    for (int32_t v = 1; v <= n; ++v) {
        const Vertex& got = got_graph[v];
        const Vertex& want = want_graph[v];
        ASSERT_EQ(std::make_tuple(got.degree, got.label, got.xpos, got.ypos),
                  std::make_tuple(want.degree, want.label, want.xpos, want.ypos))
            << "vertex " << v << " of " << n;
        const HalfEdge* h = got.adj;
        const HalfEdge* w = want.adj;
        ASSERT_TRUE(h == nullptr || h->pred == nullptr) << "vertex " << v << " of " << n;
        for (; h != nullptr && w != nullptr; h = h->succ, w = w->succ) {
            ASSERT_EQ(std::make_pair(h->to, h->weight), std::make_pair(w->to, w->weight))
                << "vertex " << v << " of " << n;
            ASSERT_EQ(h->twin, v < h->to ? h + 1 : h - 1);
            ASSERT_EQ(h->twin->twin, h);
            if (h->succ != nullptr) {
                ASSERT_EQ(h->succ->pred, h);
            }
        }
        ASSERT_TRUE(h == nullptr && w == nullptr) << "vertex " << v << " of " << n;
    }
}

// The reader's rules in their plainest form: formatted reads, one InsertEdge per kept edge.
GraphPtr ReadPlainly(const std::string& text) {
    std::istringstream in(text);
    auto number = [&in] {
        long long v = 0;
        in >> v;
        return static_cast<int32_t>(v);
    };
    auto rest_of_line = [&in] { in.ignore(1 << 30, '\n'); };
    const int32_t n = number();
    number();
    rest_of_line();
    GraphPtr g(CreateGraph(n));
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t k = number();
        g.get()[i].label = number();
        g.get()[i].xpos = number();
        g.get()[i].ypos = number();
        rest_of_line();
        for (int32_t r = 0; r < k; ++r) {
            const int32_t to = number();
            const int32_t weight = number();
            rest_of_line();
            if (to > i) InsertEdge(g.get(), i, to, weight);
        }
    }
    return g;
}

// Random valid files in every spelling the format allows (items split over lines, tabs,
// carriage returns, blank lines, signs, trailing text, numbers at the limits), large enough
// to cross the reader's blocks: the reader must build exactly the store that reading record by
// record and inserting edge by edge builds, lists in the same order, blocks as InsertEdge lays
// them out.
TEST(GraphFile, ReaderBuildsTheStoreThatOneInsertionPerEdgeBuilds) {
    std::mt19937 random(7);
    const char* const gaps[] = {" ", "  ", "\t", " \t ", "\n", "\r\n ", "\n\n"};
    const char* const tails[] = {"\n", " L\n", "\r\n", " 99 x\n", "\t\n"};
    auto pick = [&random](int bound) { return static_cast<int>(random() % bound); };
    for (const int32_t n : {1, 7, 400, 90000}) {
        std::string text = std::to_string(n) + " 0 " + (pick(2) != 0 ? "U" : "u junk") + "\n";
        auto item = [&](int64_t value) {
            text += pick(5) == 0 ? gaps[pick(7)] : " ";
            if (value >= 0 && pick(9) == 0) text += '+';
            text += std::to_string(value);
        };
        for (int32_t i = 1; i <= n; ++i) {
            const int32_t k = pick(6);
            item(k);
            item(pick(50) == 0 ? INT32_MIN : static_cast<int64_t>(random()) - (1u << 31));
            item(pick(50) == 0 ? INT32_MAX : pick(1000));
            item(-pick(1000));
            text += tails[pick(5)];
            for (int32_t r = 0; r < k; ++r) {
                item(pick(10) == 0 ? -pick(3) : 1 + pick(n));  // self, lower and higher ends
                item(pick(2000) - 1000);
                text += tails[pick(5)];
            }
        }
        std::string error;
        GraphPtr g = Read(Scratch("spellings.u", text), &error);
        ASSERT_TRUE(g) << "n = " << n << ": " << error;
        GraphPtr expected = ReadPlainly(text);
        ExpectSameStore(g.get(), expected.get());
    }
}

// Many edges, more than the reader holds in one piece of its edge sequence, to higher ends all
// over the graph, each vertex also listing edges under their higher end: the store must be the
// one that one InsertEdge per kept edge, in file order, builds.
TEST(GraphFile, ManyEdgesToScatteredEndsBuildTheSameStore) {
    const int32_t n = 200000;
    std::mt19937 random(11);
    GraphPtr expected(CreateGraph(n));
    std::string text = std::to_string(n) + " 0 U\n";
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t k = i < n ? 4 : 0;
        text += std::to_string(k) + " " + std::to_string(i) + " 0 0\n";
        expected.get()[i].label = i;
        for (int32_t r = 0; r < k; ++r) {
            // Three higher ends, then a lower one that is dropped.
            const int32_t to = r < 3 ? i + 1 + static_cast<int32_t>(random() % (n - i))
                                     : 1 + static_cast<int32_t>(random() % i);
            const auto weight = static_cast<int32_t>(random() % 1000);
            text += std::to_string(to) + " " + std::to_string(weight) + "\n";
            if (to > i) {
                ASSERT_TRUE(InsertEdge(expected.get(), i, to, weight));
            }
        }
    }
    std::string error;
    GraphPtr g = Read(Scratch("scattered.u", text), &error);
    ASSERT_TRUE(g) << error;
    EXPECT_EQ(EdgeCount(g.get()), 3 * (n - 1));
    ExpectSameStore(g.get(), expected.get());
}

}  // namespace
}  // namespace talvisk

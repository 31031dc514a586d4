// ReadGraph on arbitrary bytes. A graph that reads must be a consistent store, must match
// exactly as the plain procedure does, and must read back unchanged after WriteGraph. The
// direct reader into the matching's edges must give the store's edge sequence or the same
// message.
#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "matching/edge_file.h"
#include "matching/graph.h"
#include "matching/graph_file.h"
#include "matching/max_cardinality_matching.h"
#include "matching/parallel_lines.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/matching/plain_matching.h"

namespace {

using talvisk::GraphPtr;
using talvisk::HalfEdge;
using talvisk::Vertex;

constexpr int64_t kMaxVertices = 200000;  // 6 MB of table; larger claims are soak cases
constexpr int32_t kMaxMatched = 20000;
constexpr int32_t kMaxOracle = 2000;  // the oracle recurses along augmenting paths

using Edges = std::vector<std::tuple<int32_t, int32_t, int32_t>>;

// Checks the twin and list links of every vertex; returns the edges as (lower, higher, weight).
Edges CheckStore(const Vertex* g) {
    const int32_t n = talvisk::VertexCount(g);
    Edges edges;
    int64_t halves = 0;
    for (int32_t u = 1; u <= n; ++u) {
        int32_t length = 0;
        const HalfEdge* previous = nullptr;
        for (const HalfEdge* h = g[u].adj; h != nullptr; h = h->succ) {
            FUZZ_CHECK(h->pred == previous);
            FUZZ_CHECK(h->to >= 1 && h->to <= n && h->to != u);
            FUZZ_CHECK(h->twin != nullptr && h->twin->twin == h && h->twin->to == u);
            FUZZ_CHECK(h->twin->weight == h->weight);
            FUZZ_CHECK(++length <= g[u].degree);
            if (u < h->to) edges.emplace_back(u, h->to, h->weight);
            previous = h;
        }
        FUZZ_CHECK(length == g[u].degree);
        halves += length;
    }
    FUZZ_CHECK(halves % 2 == 0 && static_cast<int64_t>(edges.size()) * 2 == halves);
    FUZZ_CHECK(talvisk::EdgeCount(g) == static_cast<int32_t>(halves / 2));
    std::sort(edges.begin(), edges.end());
    return edges;
}

// ReadMatchingEdges on the same file, serially and on threads with tiny pieces (so that
// pieces end inside numbers and records): the same outcome as the store's route.
void CheckDirectRoute(const char* path, const Vertex* g, int32_t count, const std::string& error,
                      const talvisk::ReadingPlan& plan) {
    talvisk::MatchingEdges direct;
    int32_t direct_count = -1;
    std::string direct_error;
    const bool read =
        talvisk::ReadMatchingEdges(&direct_count, path, &direct, &direct_error, nullptr, plan);
    FUZZ_CHECK(read == (g != nullptr));
    FUZZ_CHECK(direct_error == error);
    FUZZ_CHECK(direct_count == count);
    if (g == nullptr) {
        FUZZ_CHECK(direct.ends == nullptr && direct.count == 0);
        return;
    }
    talvisk::MatchingEdges stored;
    FUZZ_CHECK(talvisk::EdgesFromGraph(g, &stored) == talvisk::MatchingFault::None);
    FUZZ_CHECK(direct.vertex_count == stored.vertex_count && direct.count == stored.count);
    FUZZ_CHECK(std::equal(direct.ends, direct.ends + 2 * direct.count, stored.ends));
}

void CheckMatching(const Vertex* g) {
    const int32_t n = talvisk::VertexCount(g);
    talvisk::MatchingFault fault = talvisk::MatchingFault::Internal;
    talvisk::MateTable mate = talvisk::MaxCardinalityMatching(g, &fault);
    FUZZ_CHECK(mate != nullptr);
    FUZZ_CHECK(mate[0] == 0);
    for (int32_t v = 1; v <= n; ++v) {
        const int32_t w = mate[v];
        FUZZ_CHECK(w >= 0 && w <= n && w != v);
        if (w != 0) {
            FUZZ_CHECK(mate[w] == v);
            FUZZ_CHECK(talvisk::LocateEdge(const_cast<Vertex*>(g), v, w) != nullptr);
        }
        for (const HalfEdge* h = g[v].adj; h != nullptr; h = h->succ)
            FUZZ_CHECK(w != 0 || mate[h->to] != 0);  // no edge between two unmatched vertices
    }
    if (n <= kMaxOracle) {
        const std::vector<int32_t> expected = plain::MaxCardinalityMatching(g);
        FUZZ_CHECK(expected.size() == static_cast<size_t>(n) + 1);
        FUZZ_CHECK(std::equal(expected.begin(), expected.end(), mate.get()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemoryFile input("graph-in");
    static fuzz::MemoryFile output("graph-out");
    if (fuzz::LeadingCount(data, size) > kMaxVertices) return 0;
    input.Set(data, size);

    int32_t count = -1;
    std::string error;
    GraphPtr g(talvisk::ReadGraph(&count, input.path(), &error));
    talvisk::ReadingPlan threaded;
    threaded.workers = 2;
    threaded.piece_bytes = 5;
    threaded.min_bytes = 0;
    for (const talvisk::ReadingPlan& plan : {talvisk::ReadingPlan{}, threaded}) {
        CheckDirectRoute(input.path(), g.get(), count, error, plan);
    }
    if (!g) {
        FUZZ_CHECK(!error.empty() && error.back() == '\n');
        FUZZ_CHECK(error.rfind("ReadGraph: file ", 0) == 0);
        return 0;
    }
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(count == talvisk::VertexCount(g.get()) && count >= 0);
    const Edges edges = CheckStore(g.get());
    if (count <= kMaxMatched) CheckMatching(g.get());

    FUZZ_CHECK(talvisk::WriteGraph(g.get(), output.path(), &error));
    int32_t again = -1;
    GraphPtr back(talvisk::ReadGraph(&again, output.path(), &error));
    FUZZ_CHECK(back != nullptr);
    FUZZ_CHECK(again == count);
    for (int32_t v = 1; v <= count; ++v) {
        const Vertex& a = g.get()[v];
        const Vertex& b = back.get()[v];
        FUZZ_CHECK(a.degree == b.degree && a.label == b.label && a.xpos == b.xpos &&
                   a.ypos == b.ypos);
    }
    FUZZ_CHECK(CheckStore(back.get()) == edges);
    return 0;
}

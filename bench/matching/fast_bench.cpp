// maxmatching's fast mode against LEMON's MaxMatching, the matching alone, graph in memory.
//
//   maxmatching_bench FILE.u [REPS]        a graph file from talvisk_bench_gen
//   maxmatching_bench hubpaths N SEED [REPS]
//
// hubpaths: a clique of 2 floor(sqrt(2N)) vertices, one of which (the hub) is joined to every
// vertex but the last of N/8 paths of 8 vertices; every vertex is renumbered at random and the
// edges come in random order. Both sides get the same edges in the same order. The fast mode's
// clock covers everything it does from the edge sequence (its adjacency arrays included);
// LEMON's covers the MaxMatching object's construction and run() on a SmartGraph built
// before the clock starts; BENCH_FAST_ONLY set in the environment skips LEMON. One line: family, n,
// m, both medians and sizes, and the ratio.
#include <lemon/matching.h>
#include <lemon/smart_graph.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "matching/fast_matching.h"
#include "matching/graph.h"
#include "matching/graph_file.h"
#include "matching/matching_edges.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

bool HubPaths(int32_t n, uint64_t seed, talvisk::MatchingEdges* out) {
    std::mt19937_64 rng(seed);
    const int32_t k = 2 * static_cast<int32_t>(std::floor(std::sqrt(2.0 * n)));
    const int32_t paths = n / 8;
    const int32_t total = k + 8 * paths;
    std::vector<std::pair<int32_t, int32_t>> edges;
    edges.reserve(static_cast<size_t>(k) * (k - 1) / 2 + 15 * static_cast<size_t>(paths));
    for (int32_t a = 1; a <= k; ++a)
        for (int32_t b = a + 1; b <= k; ++b) edges.push_back({a, b});
    for (int32_t p = 0; p < paths; ++p) {
        const int32_t first = k + 1 + 8 * p;
        for (int32_t j = 0; j < 7; ++j) {
            edges.push_back({first + j, first + j + 1});
            edges.push_back({1, first + j});  // the hub is clique vertex 1
        }
    }
    std::vector<int32_t> perm(static_cast<size_t>(total) + 1);
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin() + 1, perm.end(), rng);
    std::shuffle(edges.begin(), edges.end(), rng);
    out->vertex_count = total;
    out->count = static_cast<int64_t>(edges.size());
    out->ends = static_cast<int32_t*>(std::malloc(edges.size() * 2 * sizeof(int32_t)));
    if (out->ends == nullptr) return false;
    for (size_t e = 0; e < edges.size(); ++e) {
        const int32_t a = perm[edges[e].first], b = perm[edges[e].second];
        out->ends[2 * e] = std::min(a, b);
        out->ends[2 * e + 1] = std::max(a, b);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.u [REPS] | hubpaths N SEED [REPS]\n", argv[0]);
        return 2;
    }
    talvisk::MatchingEdges edges;
    std::string family;
    int reps = 3;
    if (std::strcmp(argv[1], "hubpaths") == 0) {
        if (argc < 4) return 2;
        family = "hubpaths";
        if (!HubPaths(std::atoi(argv[2]), std::strtoull(argv[3], nullptr, 10), &edges)) return 1;
        if (argc > 4) reps = std::atoi(argv[4]);
    } else {
        family = argv[1];
        int32_t n = 0;
        std::string error;
        talvisk::GraphPtr g(talvisk::ReadGraph(&n, argv[1], &error));
        if (!g || talvisk::EdgesFromGraph(g.get(), &edges) != talvisk::MatchingFault::None) {
            std::fprintf(stderr, "cannot read %s: %s\n", argv[1], error.c_str());
            return 1;
        }
        if (argc > 2) reps = std::atoi(argv[2]);
    }
    const int32_t n = edges.vertex_count;

    lemon::SmartGraph lg;
    lg.reserveNode(n);
    lg.reserveEdge(static_cast<int>(edges.count));
    for (int32_t v = 0; v < n; ++v) lg.addNode();
    for (int64_t e = 0; e < edges.count; ++e)
        lg.addEdge(lg.nodeFromId(edges.ends[2 * e] - 1), lg.nodeFromId(edges.ends[2 * e + 1] - 1));

    // The fast mode's runs first, printed at once: a LEMON run cut off by a time-out still
    // leaves them on record.
    std::vector<double> fast_times, lemon_times;
    int64_t fast_size = -1, lemon_size = -1;
    for (int r = 0; r < reps; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        talvisk::FastMatchingStatus status = talvisk::FastMatchingStatus::Ok;
        talvisk::MateTable mate = talvisk::FastMaximumMatching(edges, nullptr, &status);
        fast_times.push_back(Seconds(t0));
        if (!mate) return 1;
        int64_t matched = 0;
        for (int32_t v = 1; v <= n; ++v) matched += mate[v] != 0;
        fast_size = matched / 2;
    }
    const double fast = Median(fast_times);
    std::printf("family=%s n=%d m=%lld fast_s=%.4f size_fast=%lld", family.c_str(), n,
                static_cast<long long>(edges.count), fast, static_cast<long long>(fast_size));
    std::fflush(stdout);
    if (std::getenv("BENCH_FAST_ONLY") != nullptr) {
        std::printf("\n");
        return 0;
    }
    for (int r = 0; r < reps; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        lemon::MaxMatching<lemon::SmartGraph> mm(lg);
        mm.run();
        lemon_times.push_back(Seconds(t0));
        lemon_size = mm.matchingSize();
    }
    const double lemon = Median(lemon_times);
    std::printf(" lemon_s=%.4f size_lemon=%lld ratio=%.3f%s\n", lemon,
                static_cast<long long>(lemon_size), fast / lemon,
                fast_size == lemon_size ? "" : " SIZES-DIFFER");
    return fast_size == lemon_size ? 0 : 1;
}

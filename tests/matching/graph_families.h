// Small seeded members of the benchmark's graph families, as edge lists over 1..n.
#ifndef TESTS_MATCHING_GRAPH_FAMILIES_H
#define TESTS_MATCHING_GRAPH_FAMILIES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "tests/matching/graph_builders.h"

namespace testgraphs {

struct Family {
    std::string name;
    int32_t n;
    EdgeList edges;
};

inline EdgeList RandomEdges(int32_t n, int64_t m, std::mt19937_64& rng) {
    EdgeList edges;
    std::uniform_int_distribution<int32_t> pick(1, n);
    for (int64_t e = 0; e < m; ++e) edges.push_back({pick(rng), pick(rng)});  // loops, repeats
    return edges;
}

// Renumbers vertices first..n at random and shuffles the edge order.
inline void Renumber(int32_t n, int32_t first, EdgeList* edges, std::mt19937_64& rng) {
    std::vector<int32_t> perm(static_cast<size_t>(n) + 1);
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin() + first, perm.end(), rng);
    for (auto& e : *edges) e = {perm[e.first], perm[e.second]};
    std::shuffle(edges->begin(), edges->end(), rng);
}

// rand2, rand5, grid, geo-like (a band of short random chords), triangles, cliquepaths (also
// shuffled) and hubpaths of about n vertices. hubpaths: a clique of 2 floor(sqrt(2n)) vertices, one
// of which (the hub) is joined to every vertex but the last of n/8 paths of 8 randomly numbered
// ones.
inline std::vector<Family> Families(int32_t n, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<Family> out;
    out.push_back({"rand2", n, RandomEdges(n, 2 * int64_t{n}, rng)});
    out.push_back({"rand5", n, RandomEdges(n, 5 * int64_t{n}, rng)});
    {
        const auto cols = static_cast<int32_t>(std::sqrt(n));
        EdgeList e;
        for (int32_t v = 1; v <= n; ++v) {
            if (v % cols != 0 && v < n) e.push_back({v, v + 1});
            if (v + cols <= n) e.push_back({v, v + cols});
        }
        Renumber(n, 1, &e, rng);
        out.push_back({"grid", n, e});
    }
    {
        EdgeList e;
        std::uniform_int_distribution<int32_t> near(1, 12);
        for (int32_t v = 1; v <= n; ++v)
            for (int k = 0; k < 3; ++k)
                if (v + near(rng) <= n) e.push_back({v, std::min(n, v + near(rng))});
        Renumber(n, 1, &e, rng);
        out.push_back({"geo", n, e});
    }
    {
        EdgeList e;
        for (int32_t a = 1; a + 2 <= n; a += 3) {
            e.push_back({a, a + 1});
            e.push_back({a + 1, a + 2});
            e.push_back({a, a + 2});
            if (a + 3 <= n) e.push_back({a + 2, a + 3});
        }
        Renumber(n, 1, &e, rng);
        out.push_back({"triangles", n, e});
    }
    {
        const auto k = static_cast<int32_t>(std::lround(std::sqrt(8.0 * n)));
        EdgeList e;
        for (int32_t a = 1; a <= k; ++a)
            for (int32_t b = a + 1; b <= k; ++b) e.push_back({a, b});
        const int32_t paths = (n - k) / 8;
        for (int32_t p = 0; p < paths; ++p) {
            const int32_t first = k + 1 + 8 * p;
            e.push_back({p % k + 1, first});
            for (int32_t j = 0; j < 7; ++j) e.push_back({first + j, first + j + 1});
        }
        out.push_back({"cliquepaths", k + 8 * paths, e});
        Renumber(k + 8 * paths, 1, &e, rng);
        out.push_back({"cliquepaths-shuffled", k + 8 * paths, e});
    }
    {
        const int32_t k = 2 * static_cast<int32_t>(std::floor(std::sqrt(2.0 * n)));
        const int32_t paths = n / 8;
        const int32_t total = k + 8 * paths;
        EdgeList e;
        for (int32_t a = 1; a <= k; ++a)
            for (int32_t b = a + 1; b <= k; ++b) e.push_back({a, b});
        for (int32_t p = 0; p < paths; ++p) {
            const int32_t first = k + 1 + 8 * p;
            for (int32_t j = 0; j < 8; ++j) {
                if (j < 7) e.push_back({first + j, first + j + 1});
                if (j < 7) e.push_back({1, first + j});
            }
        }
        Renumber(total, k + 1, &e, rng);
        out.push_back({"hubpaths", total, e});
    }
    return out;
}

}  // namespace testgraphs

#endif

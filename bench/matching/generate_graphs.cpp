// Seeded generators of type-U graph files for the matching benchmarks.
//
//   talvisk_bench_gen FAMILY N SEED FILE
//
// Families: rand2 (random, m = 2n), rand5 (random, m = 5n), grid (2-D grid), geo (random
// geometric, mean degree about 6), triangles (chain of triangles), cliquepaths (a clique of
// about sqrt(8n) vertices with 8-vertex paths hung on it), cliquepaths-shuffled, hubpaths (a
// clique of 2 floor(sqrt(2n)) vertices whose first vertex, the hub, is joined to all but the
// last vertex of each of (n - k) / 8 paths of 8 vertices). Grids, triangle chains and
// cliquepaths-shuffled get a random renumbering and edge order; the random families are random
// already; cliquepaths keeps its construction order (clique first, then the paths one after
// another); hubpaths keeps its edge order and clique numbers but numbers the path vertices at
// random. The same arguments always give the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

struct Edge {
    int32_t u;  // 0-based
    int32_t v;
};

struct Generated {
    int32_t n = 0;
    std::vector<Edge> edges;
    std::vector<std::pair<int32_t, int32_t>> coords;  // optional, 0-based
};

uint64_t EdgeKey(int32_t u, int32_t v) {
    if (u > v) std::swap(u, v);
    return (static_cast<uint64_t>(u) << 32) | static_cast<uint32_t>(v);
}

// Simple graph with m distinct edges chosen uniformly, no loops.
Generated RandomGraph(int32_t n, int64_t m, std::mt19937_64& rng) {
    Generated g;
    g.n = n;
    const int64_t max_edges = static_cast<int64_t>(n) * (n - 1) / 2;
    m = std::min(m, max_edges);
    std::uniform_int_distribution<int32_t> pick(0, n - 1);
    std::unordered_set<uint64_t> seen;
    seen.reserve(static_cast<size_t>(m) * 2);
    g.edges.reserve(static_cast<size_t>(m));
    while (static_cast<int64_t>(g.edges.size()) < m) {
        int32_t u = pick(rng), v = pick(rng);
        if (u == v || !seen.insert(EdgeKey(u, v)).second) continue;
        g.edges.push_back({u, v});
    }
    return g;
}

// r rows of c = ceil(n / r) columns, the last row possibly short; exactly n vertices.
Generated Grid(int32_t n) {
    Generated g;
    g.n = n;
    const int32_t rows =
        std::max<int32_t>(1, static_cast<int32_t>(std::sqrt(static_cast<double>(n))));
    const int32_t cols = (n + rows - 1) / rows;
    for (int32_t i = 0; i < n; ++i) {
        if ((i + 1) % cols != 0 && i + 1 < n) g.edges.push_back({i, i + 1});
        if (i + cols < n) g.edges.push_back({i, i + cols});
        g.coords.push_back({i % cols, i / cols});
    }
    return g;
}

// n points uniform in a square of side 2^20, joined when closer than the radius that gives
// a mean degree of about 6. A bucket grid of cell side = radius finds the pairs.
Generated Geometric(int32_t n, std::mt19937_64& rng) {
    Generated g;
    g.n = n;
    const double side = 1 << 20;
    const double mean_degree = 6.0;
    const double radius = side * std::sqrt(mean_degree / (M_PI * std::max(n, 1)));
    const int64_t r2 = static_cast<int64_t>(radius * radius);
    std::uniform_int_distribution<int32_t> coord(0, (1 << 20) - 1);
    g.coords.resize(static_cast<size_t>(n));
    for (auto& p : g.coords) p = {coord(rng), coord(rng)};

    const int32_t cells = std::max<int32_t>(1, static_cast<int32_t>(side / radius));
    const double cell_side = side / cells;
    auto cell_of = [&](int32_t x) {
        return std::min(cells - 1, static_cast<int32_t>(x / cell_side));
    };
    std::vector<int32_t> start(static_cast<size_t>(cells) * cells + 1, 0),
        order(static_cast<size_t>(n));
    for (const auto& p : g.coords)
        ++start[static_cast<size_t>(cell_of(p.second)) * cells + cell_of(p.first) + 1];
    for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    {
        std::vector<int32_t> fill(start.begin(), start.end() - 1);
        for (int32_t i = 0; i < n; ++i) {
            const auto& p = g.coords[static_cast<size_t>(i)];
            order[static_cast<size_t>(
                fill[static_cast<size_t>(cell_of(p.second)) * cells + cell_of(p.first)]++)] = i;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        const auto& p = g.coords[static_cast<size_t>(i)];
        const int32_t cx = cell_of(p.first), cy = cell_of(p.second);
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t x = cx + dx, y = cy + dy;
                if (x < 0 || y < 0 || x >= cells || y >= cells) continue;
                const size_t c = static_cast<size_t>(y) * cells + x;
                for (int32_t k = start[c]; k < start[c + 1]; ++k) {
                    const int32_t j = order[static_cast<size_t>(k)];
                    if (j <= i) continue;
                    const auto& q = g.coords[static_cast<size_t>(j)];
                    const int64_t ddx = p.first - q.first, ddy = p.second - q.second;
                    if (ddx * ddx + ddy * ddy <= r2) g.edges.push_back({i, j});
                }
            }
        }
    }
    return g;
}

// Triangles t = 0, 1, ... on vertices 3t, 3t+1, 3t+2, each joined to the next by the edge
// {3t+2, 3t+3}; the one or two vertices left over extend the chain as a path.
Generated TriangleChain(int32_t n) {
    Generated g;
    g.n = n;
    const int32_t triangles = n / 3;
    for (int32_t t = 0; t < triangles; ++t) {
        const int32_t a = 3 * t;
        g.edges.push_back({a, a + 1});
        g.edges.push_back({a + 1, a + 2});
        g.edges.push_back({a, a + 2});
    }
    for (int32_t i = 2; i + 1 < n; i += 3) g.edges.push_back({i, i + 1});
    if (n % 3 == 2 && n >= 2) g.edges.push_back({n - 2, n - 1});
    return g;
}

// A clique of k = round(sqrt(8n)) vertices and (n - k) / 8 paths of 8 vertices, path p's
// first vertex joined to clique vertex p mod k; leftover vertices stay isolated.
Generated CliquePaths(int32_t n) {
    Generated g;
    g.n = n;
    int32_t k = static_cast<int32_t>(std::lround(std::sqrt(8.0 * n)));
    k = std::min(k, n);
    for (int32_t a = 0; a < k; ++a)
        for (int32_t b = a + 1; b < k; ++b) g.edges.push_back({a, b});
    const int32_t paths = (n - k) / 8;
    for (int32_t p = 0; p < paths; ++p) {
        const int32_t first = k + 8 * p;
        g.edges.push_back({p % k, first});
        for (int32_t j = 0; j < 7; ++j) g.edges.push_back({first + j, first + j + 1});
    }
    return g;
}

// A clique of k = 2 floor(sqrt(2n)) vertices, vertex 0 the hub, and (n - k) / 8 paths of 8
// vertices; the hub is joined to the first seven vertices of every path. The path vertices get
// random numbers among those above the clique; leftover vertices stay isolated.
Generated HubPaths(int32_t n, std::mt19937_64& rng) {
    Generated g;
    g.n = n;
    int32_t k = 2 * static_cast<int32_t>(std::sqrt(2.0 * n));
    k = std::min(k, n);
    for (int32_t a = 0; a < k; ++a)
        for (int32_t b = a + 1; b < k; ++b) g.edges.push_back({a, b});
    std::vector<int32_t> number(static_cast<size_t>(n - k));
    for (int32_t i = 0; i < n - k; ++i) number[static_cast<size_t>(i)] = k + i;
    std::shuffle(number.begin(), number.end(), rng);
    const int32_t paths = (n - k) / 8;
    for (int32_t p = 0; p < paths; ++p) {
        const int32_t* v = &number[static_cast<size_t>(8) * p];
        for (int32_t j = 0; j < 7; ++j) {
            g.edges.push_back({v[j], v[j + 1]});
            g.edges.push_back({0, v[j]});
        }
    }
    return g;
}

// Renumbers the vertices by a random permutation and shuffles the edge order, so that list
// order carries no trace of the construction.
void Shuffle(Generated& g, std::mt19937_64& rng) {
    std::vector<int32_t> perm(static_cast<size_t>(g.n));
    for (int32_t i = 0; i < g.n; ++i) perm[static_cast<size_t>(i)] = i;
    std::shuffle(perm.begin(), perm.end(), rng);
    for (auto& e : g.edges) e = {perm[static_cast<size_t>(e.u)], perm[static_cast<size_t>(e.v)]};
    std::shuffle(g.edges.begin(), g.edges.end(), rng);
    if (!g.coords.empty()) {
        std::vector<std::pair<int32_t, int32_t>> moved(g.coords.size());
        for (int32_t i = 0; i < g.n; ++i)
            moved[static_cast<size_t>(perm[static_cast<size_t>(i)])] =
                g.coords[static_cast<size_t>(i)];
        g.coords.swap(moved);
    }
}

char* PutInt(char* p, int64_t v) {
    char digits[24];
    int len = 0;
    const bool negative = v < 0;
    uint64_t u = negative ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
    do {
        digits[len++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative) *p++ = '-';
    while (len > 0) *p++ = digits[--len];
    return p;
}

// Each edge under both endpoints, every vertex's records in edge order; weight 1.
bool WriteU(const Generated& g, const char* path) {
    std::vector<int32_t> start(static_cast<size_t>(g.n) + 1, 0);
    for (const auto& e : g.edges) {
        ++start[static_cast<size_t>(e.u) + 1];
        ++start[static_cast<size_t>(e.v) + 1];
    }
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<int32_t> adj(g.edges.size() * 2);
    {
        std::vector<int32_t> fill(start.begin(), start.end() - 1);
        for (const auto& e : g.edges) {
            adj[static_cast<size_t>(fill[static_cast<size_t>(e.u)]++)] = e.v;
            adj[static_cast<size_t>(fill[static_cast<size_t>(e.v)]++)] = e.u;
        }
    }
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "cannot create %s\n", path);
        return false;
    }
    std::vector<char> buf(1 << 20);
    char* p = buf.data();
    auto flush_if = [&](size_t room) {
        if (static_cast<size_t>(p - buf.data()) + room > buf.size()) {
            std::fwrite(buf.data(), 1, static_cast<size_t>(p - buf.data()), f);
            p = buf.data();
        }
    };
    p = PutInt(p, g.n);
    *p++ = ' ';
    p = PutInt(p, static_cast<int64_t>(g.edges.size()));
    p = std::strcpy(p, " U\n") + 3;
    for (int32_t i = 0; i < g.n; ++i) {
        flush_if(64);
        const int32_t k = start[static_cast<size_t>(i) + 1] - start[static_cast<size_t>(i)];
        const auto xy =
            g.coords.empty() ? std::pair<int32_t, int32_t>{0, 0} : g.coords[static_cast<size_t>(i)];
        p = PutInt(p, k);
        *p++ = ' ';
        p = PutInt(p, i + 1);
        *p++ = ' ';
        p = PutInt(p, xy.first);
        *p++ = ' ';
        p = PutInt(p, xy.second);
        *p++ = '\n';
        for (int32_t a = start[static_cast<size_t>(i)]; a < start[static_cast<size_t>(i) + 1];
             ++a) {
            flush_if(32);
            p = PutInt(p, adj[static_cast<size_t>(a)] + 1);
            p = std::strcpy(p, " 1\n") + 3;
        }
    }
    std::fwrite(buf.data(), 1, static_cast<size_t>(p - buf.data()), f);
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(
            stderr,
            "usage: %s rand2|rand5|grid|geo|triangles|cliquepaths|cliquepaths-shuffled|hubpaths N "
            "SEED FILE\n",
            argv[0]);
        return 2;
    }
    const std::string family = argv[1];
    const long n = std::strtol(argv[2], nullptr, 10);
    if (n < 0 || n > 100000000) {
        std::fprintf(stderr, "N out of range: %s\n", argv[2]);
        return 2;
    }
    std::mt19937_64 rng(std::strtoull(argv[3], nullptr, 10));
    const int32_t nv = static_cast<int32_t>(n);
    Generated g;
    if (family == "rand2")
        g = RandomGraph(nv, 2 * static_cast<int64_t>(nv), rng);
    else if (family == "rand5")
        g = RandomGraph(nv, 5 * static_cast<int64_t>(nv), rng);
    else if (family == "grid")
        g = Grid(nv);
    else if (family == "geo")
        g = Geometric(nv, rng);
    else if (family == "triangles")
        g = TriangleChain(nv);
    else if (family == "cliquepaths" || family == "cliquepaths-shuffled")
        g = CliquePaths(nv);
    else if (family == "hubpaths")
        g = HubPaths(nv, rng);
    else {
        std::fprintf(stderr, "unknown family %s\n", family.c_str());
        return 2;
    }
    if (family != "cliquepaths" && family != "hubpaths") Shuffle(g, rng);
    return WriteU(g, argv[4]) ? 0 : 1;
}

// Arbitrary bytes as an edge list or a matrix for the builders, then both matchings. Whatever
// the builders accept must give a valid matching in both modes, of the same size, and the
// canonical sequence must not depend on the input's form.
#include <cstdint>
#include <cstring>
#include <vector>

#include "matching/edges_from_arrays.h"
#include "matching/fast_matching.h"
#include "matching/max_cardinality_matching.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// Decodes bytes into one graph in two forms, an edge list and a symmetric dense matrix, and
// requires both builders to produce identical edges. The list then goes through both matching
// algorithms, and CheckMates verifies each mate table against the edges and returns its size for
// comparison. It builds neighbour lists with an unused slot 0, since vertices start at 1 and a
// mate of 0 means unmatched. Pairs must be mutual and joined by an edge. Both ends are counted, so
// mates {0, 2, 1, 0} count 2 and give size 1.
int64_t CheckMates(const talvisk::MatchingEdges& edges, const int32_t* mate) {
    const int32_t n = edges.vertex_count;
    std::vector<std::vector<int32_t>> adjacent(static_cast<size_t>(n) + 1);
    for (int64_t e = 0; e < edges.count; ++e) {
        adjacent[edges.ends[2 * e]].push_back(edges.ends[2 * e + 1]);
        adjacent[edges.ends[2 * e + 1]].push_back(edges.ends[2 * e]);
    }
    FUZZ_CHECK(mate[0] == 0);
    int64_t matched = 0;
    for (int32_t v = 1; v <= n; ++v) {
        const int32_t w = mate[v];
        if (w == 0) continue;
        FUZZ_CHECK(w >= 1 && w <= n && mate[w] == v);
        bool joined = false;
        for (int32_t u : adjacent[v]) joined = joined || u == w;
        FUZZ_CHECK(joined);
        ++matched;
    }
    return matched / 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // First byte: vertex count 1..64; the rest: (u, v) byte pairs, 0 kept (an invalid vertex).
    const int32_t n = 1 + data[0] % 64;
    // An odd byte at the end is ignored: 6 bytes give the vertex count, two pairs and one left
    // over. One or two bytes give a graph with no edges.
    const int64_t rows = static_cast<int64_t>((size - 1) / 2);
    std::vector<double> list(static_cast<size_t>(2 * rows));
    std::vector<double> dense(static_cast<size_t>(n) * n, 0);
    bool valid = true;
    for (int64_t r = 0; r < rows; ++r) {
        const int32_t u = data[1 + 2 * r] % (n + 1), v = data[2 + 2 * r] % (n + 1);
        // The list is column-major, with the first endpoints ahead of the second ones: pairs (1,2)
        // and (3,4) are stored as 1, 3, 2, 4.
        list[r] = u;
        list[r + rows] = v;
        if (u == 0 || v == 0) {
            // Skipping the row also keeps u - 1 or v - 1 from becoming a negative index below.
            valid = false;
            continue;
        }
        // Loops are left out and repeated pairs write the same cells, so equal counts later
        // require the list builder to drop loops and merge repeats as well.
        if (u != v) dense[(u - 1) + static_cast<size_t>(v - 1) * n] = 1;
        if (u != v) dense[(v - 1) + static_cast<size_t>(u - 1) * n] = 1;
    }
    talvisk::MatchingEdges from_list, from_dense;
    const talvisk::ArrayFaultAt at = talvisk::EdgesFromList(rows, list.data(), n, &from_list);
    FUZZ_CHECK((at.fault == talvisk::ArrayFault::None) == valid);
    if (!valid) {
        FUZZ_CHECK(at.fault == talvisk::ArrayFault::BadIndex && from_list.ends == nullptr);
        return 0;
    }
    FUZZ_CHECK(talvisk::EdgesFromDense(n, dense.data(), -1, &from_dense).fault ==
               talvisk::ArrayFault::None);
    FUZZ_CHECK(from_list.count == from_dense.count && from_list.vertex_count == n);
    // With no edges there is nothing to compare, and the count test keeps memcmp away from the
    // arrays.
    FUZZ_CHECK(from_list.count == 0 || std::memcmp(from_list.ends, from_dense.ends,
                                                   sizeof(int32_t) * 2 * from_list.count) == 0);

    // Starts at a failure value so that Ok can only come from the call.
    talvisk::FastMatchingStatus status = talvisk::FastMatchingStatus::BadGraph;
    const talvisk::MateTable fast = talvisk::FastMaximumMatching(from_list, nullptr, &status);
    const talvisk::MateTable exact = talvisk::MaxCardinalityMatching(from_list);
    FUZZ_CHECK(fast && exact && status == talvisk::FastMatchingStatus::Ok);
    // Only the sizes are compared, because a graph can have several maximum matchings with
    // different pairs.
    FUZZ_CHECK(CheckMates(from_list, fast.get()) == CheckMates(from_list, exact.get()));
    return 0;
}

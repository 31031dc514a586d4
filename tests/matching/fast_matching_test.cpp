/*
 * Checks two maximum matching searches against each other and against outside proof, and the
 * builders that turn dense, sparse and list input into one edge sequence. Graphs start as an
 * EdgeList, pass through Columns and EdgesFromList into MatchingEdges, and come out of a search as
 * a MateTable that CertifyMaximum then judges. Vertices count from 1 throughout, slot 0 of a mate
 * table is spare, and a mate of 0 means unmatched. The remaining tests feed the certificate, the
 * fast search and the builders input they must refuse, or raise the stop flag before the call.
 */
#include "matching/fast_matching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "matching/edges_from_arrays.h"
#include "matching/max_cardinality_matching.h"
#include "tests/matching/graph_families.h"
#include "tests/matching/lemon_oracle.h"
#include "tests/matching/tutte_berge.h"

namespace {

using talvisk::ArrayFault;
using talvisk::FastMatchingStatus;
using talvisk::MatchingEdges;
using talvisk::MateTable;
using testgraphs::EdgeList;

// The edge list as the builders take it: rows-by-2, column-major.
std::vector<double> Columns(const EdgeList& edges) {
    // First ends fill the first half and second ends the second: {1,2}, {2,3} becomes 1, 2, 2, 3.
    std::vector<double> list(2 * edges.size());
    for (size_t r = 0; r < edges.size(); ++r) {
        list[r] = edges[r].first;
        list[r + edges.size()] = edges[r].second;
    }
    return list;
}

// Returns void because ASSERT_EQ needs it. A failed assert leaves this helper but not the test
// that called it. An n of -1 lets the builder take the vertex count from the largest index in the
// list.
void FromList(const EdgeList& edges, int64_t n, MatchingEdges* out) {
    const std::vector<double> list = Columns(edges);
    ASSERT_EQ(talvisk::EdgesFromList(static_cast<int64_t>(edges.size()), list.data(), n, out).fault,
              ArrayFault::None);
}

// Edge e occupies ends[2e] and ends[2e + 1]. The order is kept as stored, since the canonical form
// is tested by order and not just by content.
EdgeList Sequence(const MatchingEdges& edges) {
    EdgeList out;
    for (int64_t e = 0; e < edges.count; ++e)
        out.push_back({edges.ends[2 * e], edges.ends[2 * e + 1]});
    return out;
}

// A pair is seen once from each side, hence the halving: the table {0, 2, 1, 0, 5, 4} has four
// nonzero mates and so two pairs.
int64_t Pairs(const int32_t* mate, int32_t n) {
    int64_t matched = 0;
    for (int32_t v = 1; v <= n; ++v) matched += mate[v] != 0;
    return matched / 2;
}

MateTable Fast(const MatchingEdges& edges) {
    // Starts at a failure value, so a search that returned without writing its status would fail
    // the check below.
    FastMatchingStatus status = FastMatchingStatus::BadGraph;
    MateTable mate = talvisk::FastMaximumMatching(edges, nullptr, &status);
    EXPECT_EQ(status, FastMatchingStatus::Ok);
    return mate;
}

// Both modes on every family: certified maximum by Tutte-Berge, and LEMON agrees on the size.
TEST(MaxMatchingModes, EveryFamilyIsCertifiedMaximumInBothModes) {
    for (const int32_t n : {37, 800, 3000}) {
        for (const auto& family : testgraphs::Families(n, 11 + n)) {
            SCOPED_TRACE(family.name + " n=" + std::to_string(n));
            MatchingEdges edges;
            FromList(family.edges, family.n, &edges);
            // Read back after the build, which drops loops and repeats, so the certificate and
            // LEMON judge the same graph that the searches saw.
            const EdgeList simple = Sequence(edges);
            const MateTable fast = Fast(edges);
            const MateTable exact = talvisk::MaxCardinalityMatching(edges);
            // Must stop here on a null table: the checks below read through get().
            ASSERT_TRUE(fast && exact);
            // An empty string means proven maximum; otherwise the text gives the reason for
            // refusal, which the failed check prints.
            EXPECT_EQ(testgraphs::CertifyMaximum(family.n, simple, fast.get()), "");
            EXPECT_EQ(testgraphs::CertifyMaximum(family.n, simple, exact.get()), "");
            EXPECT_EQ(Pairs(fast.get(), family.n), testgraphs::LemonMatchingSize(family.n, simple));
        }
    }
}

// Many small random graphs, sparse to dense, with loops and repeats fed to the fast search
// unsorted (it takes any edge sequence).
TEST(MaxMatchingModes, RandomGraphsAreCertifiedMaximum) {
    // A fixed seed, so a trial number in a failure message leads back to the same graph.
    std::mt19937_64 rng(5);
    for (int trial = 0; trial < 3000; ++trial) {
        const int32_t n = 1 + static_cast<int32_t>(rng() % 24);
        // Ranges from 0 to 2n²/3 + 1. For n = 24 that is up to 385 edges where a simple graph has
        // at most 276, so the top of the range forces repeats.
        const int64_t m = static_cast<int64_t>(rng() % (2 * n * n / 3 + 2));
        const EdgeList raw = testgraphs::RandomEdges(n, m, rng);
        MatchingEdges unsorted;
        unsorted.vertex_count = n;
        unsorted.count = static_cast<int64_t>(raw.size());
        // The extra byte keeps the request above zero when there are no edges, as malloc(0) may
        // return null.
        unsorted.ends = static_cast<int32_t*>(std::malloc(2 * raw.size() * sizeof(int32_t) + 1));
        for (size_t e = 0; e < raw.size(); ++e) {
            unsorted.ends[2 * e] = raw[e].first;
            unsorted.ends[2 * e + 1] = raw[e].second;
        }
        MatchingEdges canonical;
        FromList(raw, n, &canonical);
        // The fast search gets the raw sequence and the exact one the canonical build of the same
        // edges. Both can be certified against raw, because loops and repeats do not change which
        // matchings are possible.
        const MateTable fast = Fast(unsorted);
        const MateTable exact = talvisk::MaxCardinalityMatching(canonical);
        ASSERT_TRUE(fast && exact);
        ASSERT_EQ(testgraphs::CertifyMaximum(n, raw, fast.get()), "") << "trial " << trial;
        ASSERT_EQ(testgraphs::CertifyMaximum(n, raw, exact.get()), "") << "trial " << trial;
    }
}

// The certificate has teeth: it refuses a matching one short of maximum, a broken matching,
// and a barrier that does not meet the bound.
TEST(TutteBergeCertificate, RefusesWhatIsNotProvenMaximum) {
    const EdgeList path = {{1, 2}, {2, 3}, {3, 4}};
    // Only 2-3 is matched. Vertices 1 and 4 are free, so 1-2-3-4 is an augmenting path that leads
    // to two pairs.
    const int32_t middle[] = {0, 0, 3, 2, 0};  // maximal, not maximum
    const int32_t perfect[] = {0, 2, 1, 4, 3};
    // Vertex 1 names 2 as its mate, but 2 names nobody.
    const int32_t one_sided[] = {0, 2, 0, 0, 0};
    // 1 and 3 name each other, yet the path has no edge between them.
    const int32_t no_edge[] = {0, 3, 0, 1, 0};
    EXPECT_EQ(testgraphs::CertifyMaximum(4, path, perfect), "");
    EXPECT_EQ(testgraphs::CertifyMaximum(4, path, middle), "an augmenting path exists");
    EXPECT_NE(testgraphs::CertifyMaximum(4, path, one_sided).find("not mutual"), std::string::npos);
    EXPECT_NE(testgraphs::CertifyMaximum(4, path, no_edge).find("no such edge"), std::string::npos);
    std::vector<char> wrong(5, 0);
    wrong[2] = 1;  // {2} leaves 1 and {3,4}: bound (4 + 1 - 1) / 2 = 2 holds for the perfect one
    EXPECT_EQ(testgraphs::CheckTutteBerge(4, path, perfect, wrong), "");
    // The same barrier still allows two pairs, and this matching has one, so it falls short of the
    // bound.
    EXPECT_NE(testgraphs::CheckTutteBerge(4, path, middle, wrong), "");
    // Two triangles sharing vertex 3: the forest turns every vertex even (two blossoms), so the
    // barrier is empty and the graph itself is the one odd component.
    const EdgeList bowtie = {{1, 2}, {2, 3}, {1, 3}, {3, 4}, {4, 5}, {3, 5}};
    // Pairs 1-2 and 4-5 leave vertex 3 free. With an empty barrier and one odd component the bound
    // is (5 + 0 - 1) / 2 = 2, which these two pairs meet.
    const int32_t two_pairs[] = {0, 2, 1, 0, 5, 4};
    std::vector<char> barrier;
    ASSERT_TRUE(testgraphs::FindBarrier(5, bowtie, two_pairs, &barrier));
    EXPECT_EQ(std::count(barrier.begin(), barrier.end(), 1), 0);
    EXPECT_EQ(testgraphs::CheckTutteBerge(5, bowtie, two_pairs, barrier), "");
}

TEST(FastMatching, StopsOnTheFlagAndRefusesBadEdges) {
    const auto family = testgraphs::Families(4000, 3).back();  // hubpaths
    MatchingEdges edges;
    FromList(family.edges, family.n, &edges);
    // Raised before the call, so the outcome does not hang on timing. Status starts at Ok for the
    // same reason it starts at BadGraph in Fast: the search has to write it.
    volatile int stop = 1;
    FastMatchingStatus status = FastMatchingStatus::Ok;
    EXPECT_FALSE(talvisk::FastMaximumMatching(edges, &stop, &status));
    EXPECT_EQ(status, FastMatchingStatus::Interrupted);
    stop = 0;
    // The same edges solve once the flag is down, so the interrupted call left its input usable.
    EXPECT_TRUE(talvisk::FastMaximumMatching(edges, &stop, &status));
    EXPECT_EQ(status, FastMatchingStatus::Ok);

    // One end above the vertex count of 3, and two below 1. Zero matters most, being the mark for
    // no mate.
    int32_t bad_ends[][2] = {{1, 4}, {0, 2}, {-1, 2}};
    for (auto& pair : bad_ends) {
        MatchingEdges bad;
        bad.vertex_count = 3;
        bad.count = 1;
        bad.ends = static_cast<int32_t*>(std::malloc(2 * sizeof(int32_t)));
        std::memcpy(bad.ends, pair, 2 * sizeof(int32_t));
        EXPECT_FALSE(talvisk::FastMaximumMatching(bad, nullptr, &status));
        EXPECT_EQ(status, FastMatchingStatus::BadGraph);
    }
    // A bad end deep in a long sequence, where the build reads ahead of its checks: refused
    // wherever it sits, extremes included.
    const int32_t cycle = 50;
    // Covers the first and last edge and both sides of position 32.
    for (const int64_t at : {0, 1, 31, 32, 33, 99}) {
        for (const int32_t wrong : {0, cycle + 1, -1, std::numeric_limits<int32_t>::max(),
                                    std::numeric_limits<int32_t>::min()}) {
            SCOPED_TRACE("edge " + std::to_string(at) + " end " + std::to_string(wrong));
            MatchingEdges bad;
            bad.vertex_count = cycle;
            bad.count = 100;
            bad.ends = static_cast<int32_t*>(std::malloc(2 * 100 * sizeof(int32_t)));
            for (int64_t e = 0; e < bad.count; ++e) {
                // Walks the 50-cycle twice: e = 49 gives 50-1 and e = 50 starts again at 1-2.
                // Repeats are allowed, so the one end overwritten below is the sole reason to
                // refuse.
                bad.ends[2 * e] = static_cast<int32_t>(e % cycle) + 1;
                bad.ends[2 * e + 1] = static_cast<int32_t>((e + 1) % cycle) + 1;
            }
            // Even positions spoil the first end and odd ones the second: edge 0 hits slot 0 and
            // edge 99 hits slot 199, the two extremes of the array.
            bad.ends[2 * at + (at % 2)] = wrong;
            EXPECT_FALSE(talvisk::FastMaximumMatching(bad, nullptr, &status));
            EXPECT_EQ(status, FastMatchingStatus::BadGraph);
        }
    }
    MatchingEdges none;  // no vertices, no edges
    // Success with no vertices still yields a table with slot 0, which tells it apart from the
    // null of a refusal.
    const MateTable empty = talvisk::FastMaximumMatching(none, nullptr, &status);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty[0], 0);
}

// One graph in every form gives one edge sequence: lower ends ascending, higher ends
// descending under each (the order of a file listing neighbours in ascending order).
TEST(EdgesFromArrays, EveryFormGivesTheCanonicalSequence) {
    // Path 1-2-3 plus chord 1-3 and isolated vertex 4 (order 4).
    const EdgeList expected = {{1, 3}, {1, 2}, {2, 3}};
    // The final 5 is the diagonal entry (4,4), a loop. It must add no edge.
    const std::vector<double> dense = {0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 5};
    std::vector<uint8_t> logical(dense.size());
    for (size_t i = 0; i < dense.size(); ++i) logical[i] = dense[i] != 0;
    // Zero-based compressed columns: the rows of column j are ir[jc[j]] up to, but not including,
    // ir[jc[j + 1]].
    const int64_t jc[] = {0, 2, 4, 6, 7};
    const int64_t ir[] = {1, 2, 0, 2, 1, 0, 3};  // column 3 lists row 1 before row 0
    // Mirrored entries differ on purpose: A(2,1) is 1 and A(1,2) is 2. Symmetry is asked of the
    // pattern of nonzeros, not of the values.
    const double pr[] = {1, 1, 2, 7, 7, 2, 5};
    const uint8_t lr[] = {1, 1, 1, 1, 1, 1, 1};
    // Holds edges in both directions, a plain repeat in reverse order and the loop 4-4, which must
    // still reduce to the three expected edges.
    const EdgeList list = {{3, 2}, {1, 2}, {2, 1}, {4, 4}, {1, 3}, {2, 3}, {3, 1}};

    MatchingEdges out;
    ASSERT_EQ(talvisk::EdgesFromDense(4, dense.data(), -1, &out).fault, ArrayFault::None);
    EXPECT_EQ(Sequence(out), expected);
    EXPECT_EQ(out.vertex_count, 4);
    // An explicit count of 6 exceeds the matrix order of 4 and wins, adding two isolated vertices;
    // -1 above took the order itself. The same out is reused, so each build must replace what the
    // last one left.
    ASSERT_EQ(talvisk::EdgesFromDense(4, logical.data(), 6, &out).fault, ArrayFault::None);
    EXPECT_EQ(Sequence(out), expected);
    EXPECT_EQ(out.vertex_count, 6);
    ASSERT_EQ(talvisk::EdgesFromSparse(4, jc, ir, pr, -1, &out).fault, ArrayFault::None);
    EXPECT_EQ(Sequence(out), expected);
    ASSERT_EQ(talvisk::EdgesFromSparse(4, jc, ir, lr, -1, &out).fault, ArrayFault::None);
    EXPECT_EQ(Sequence(out), expected);
    FromList(list, -1, &out);
    EXPECT_EQ(Sequence(out), expected);
    EXPECT_EQ(out.vertex_count, 4);  // the loop at 4 still names vertex 4
    FromList({}, -1, &out);
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(out.vertex_count, 0);
}

TEST(EdgesFromArrays, FaultsNameTheEntry) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Rows and columns count from 1, as in the array the user passed; 0, 0 means that the fault
    // names no entry.
    struct Case {
        const char* what;
        ArrayFault fault;
        int64_t row, column;
        talvisk::ArrayFaultAt at;
    };
    MatchingEdges out;
    // Column-major, so index 3 is row 1 of column 2, and index 5 in the next array is row 3 of
    // column 2.
    const double one_sided[] = {0, 0, 0, 1, 0, 0, 0, 0, 0};  // A(1, 2) only
    const double below[] = {0, 0, 0, 0, 0, 1, 0, 0, 0};      // A(3, 2) only
    // The mirror entry A(2,3) is zero, so this is one-sided too. NaN has to be reported ahead of
    // the missing symmetry.
    const double with_nan[] = {0, 0, 0, 0, 0, nan, 0, 0, 0};
    // Columns 1 and 3 are empty and column 2 holds one entry, whose row comes from ir_up (row 1)
    // or ir_down (row 3).
    const int64_t jc[] = {0, 0, 1, 1};
    const int64_t ir_up[] = {0};
    const int64_t ir_down[] = {2};
    const double one[] = {1};
    const double nan_value[] = {nan};
    // Edge lists, column-major.
    const std::vector<double> fraction = {1, 2, 2, 2.5};
    // One edge with ends 1 and 0: the bad value is in row 1, column 2 of the list.
    const std::vector<double> zero = {1, 0};
    const std::vector<double> not_a_number = {nan, 1};
    const std::vector<double> infinite = {1, inf};
    // Two edges, 1-2 and 7-3. With n = 5 the 7 is out of range, at row 2, column 1.
    const std::vector<double> high = {1, 7, 2, 3};
    // A whole number, but above 2147483647, the largest 32-bit vertex index.
    const std::vector<double> huge = {1, 3e9};
    // The builders run while this table is being filled, all writing to the same out; the loop
    // below just compares their stored results.
    const Case cases[] = {
        {"dense above", ArrayFault::NotSymmetric, 1, 2,
         talvisk::EdgesFromDense(3, one_sided, -1, &out)},
        {"dense below", ArrayFault::NotSymmetric, 3, 2,
         talvisk::EdgesFromDense(3, below, -1, &out)},
        {"dense NaN", ArrayFault::NotANumber, 3, 2, talvisk::EdgesFromDense(3, with_nan, -1, &out)},
        {"sparse above", ArrayFault::NotSymmetric, 1, 2,
         talvisk::EdgesFromSparse(3, jc, ir_up, one, -1, &out)},
        {"sparse below", ArrayFault::NotSymmetric, 3, 2,
         talvisk::EdgesFromSparse(3, jc, ir_down, one, -1, &out)},
        {"sparse NaN", ArrayFault::NotANumber, 1, 2,
         talvisk::EdgesFromSparse(3, jc, ir_up, nan_value, -1, &out)},
        {"fraction", ArrayFault::BadIndex, 2, 2,
         talvisk::EdgesFromList(2, fraction.data(), -1, &out)},
        {"zero", ArrayFault::BadIndex, 1, 2, talvisk::EdgesFromList(1, zero.data(), -1, &out)},
        {"NaN", ArrayFault::BadIndex, 1, 1,
         talvisk::EdgesFromList(1, not_a_number.data(), -1, &out)},
        {"Inf", ArrayFault::BadIndex, 1, 2, talvisk::EdgesFromList(1, infinite.data(), -1, &out)},
        {"above n", ArrayFault::OutOfRange, 2, 1, talvisk::EdgesFromList(2, high.data(), 5, &out)},
        {"beyond 32 bits", ArrayFault::TooLarge, 0, 0,
         talvisk::EdgesFromList(1, huge.data(), -1, &out)},
        {"order beyond 32 bits", ArrayFault::TooLarge, 0, 0,
         talvisk::EdgesFromSparse(3, jc, ir_up, one, int64_t{1} << 33, &out)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.at.fault, c.fault);
        EXPECT_EQ(c.at.row, c.row);
        EXPECT_EQ(c.at.column, c.column);
    }
    EXPECT_EQ(out.count, 0);  // a refused input leaves nothing behind
    EXPECT_EQ(out.ends, nullptr);
}

// Inputs big enough for the builders to look at the flag: each gives up and keeps nothing.
TEST(EdgesFromArrays, StopOnTheFlag) {
    volatile int stop = 1;
    const int64_t order = 400, rows = 100000;
    std::vector<double> dense(order * order, 1);
    std::vector<uint8_t> logical(order * order, 1);
    std::vector<int64_t> jc(order + 1), ir(order * order);
    // A full matrix in sparse form: each column lists rows 0 to 399, so column j starts at 400j.
    // The dense ones serve as its values.
    for (int64_t j = 0; j <= order; ++j) jc[j] = j * order;
    for (int64_t p = 0; p < order * order; ++p) ir[p] = p % order;
    std::vector<double> list(2 * rows);
    for (int64_t r = 0; r < rows; ++r) {
        list[r] = 1 + r % 1000;
        // Ends stay within 1 to 1000 and the pattern recurs after 1000 rows, so the list is long
        // in rows but has few distinct edges. Row 0 gives the loop 1-1.
        list[r + rows] = 1 + (r * 7) % 1000;
    }
    MatchingEdges out;
    const ArrayFault faults[] = {
        talvisk::EdgesFromDense(order, dense.data(), -1, &out, &stop).fault,
        talvisk::EdgesFromDense(order, logical.data(), -1, &out, &stop).fault,
        talvisk::EdgesFromSparse(order, jc.data(), ir.data(), dense.data(), -1, &out, &stop).fault,
        talvisk::EdgesFromList(rows, list.data(), -1, &out, &stop).fault,
    };
    for (ArrayFault fault : faults) EXPECT_EQ(fault, ArrayFault::Interrupted);
    EXPECT_EQ(out.ends, nullptr);
    stop = 0;
    // The same list builds with the flag down, so it was the flag and not the data that ended the
    // call above.
    EXPECT_EQ(talvisk::EdgesFromList(rows, list.data(), -1, &out, &stop).fault, ArrayFault::None);
    EXPECT_GT(out.count, 0);
}

}  // namespace

/*
 * Calls the MEX gateway inside the test process and checks the mates it returns against answers
 * reached another way. Helpers turn an edge list into the forms the gateway takes, and Mates
 * unpacks the result while checking that the call succeeded and left nothing held. Expected mates
 * come from talvisk's own reader and matcher, from a certificate of maximality or from
 * hand-written tables. The other tests cover refusals, a pending interrupt and long runs of mixed
 * calls.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host/host_api.h"
#include "matching/graph.h"
#include "matching/graph_file.h"
#include "matching/max_cardinality_matching.h"
#include "tests/matching/graph_families.h"
#include "tests/matching/tutte_berge.h"
#include "tests/testhost/test_host.h"
#include "tests/testhost/test_interrupt.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

namespace {

using testgraphs::EdgeList;
using testhost::args;
using testhost::Array;
using testhost::call;
using testhost::CallResult;
using testhost::charRow;
using testhost::scalar;

// Fills the matrix in the host's column-major order, where the 1-based entry (i, j) sits at (i -
// 1) + (j - 1) * n. Both mirrored cells are set because the gateway refuses an asymmetric matrix.
// With n = 3, edge (1, 3) sets cells 6 and 2.
std::vector<double> Dense(int32_t n, const EdgeList& edges) {
    std::vector<double> a(static_cast<size_t>(n) * n, 0);
    for (const auto& e : edges) {
        a[(e.first - 1) + static_cast<size_t>(e.second - 1) * n] = 1;
        a[(e.second - 1) + static_cast<size_t>(e.first - 1) * n] = 1;
    }
    return a;
}

// Lays the edges out by column, all first ends and then all second ends: (1, 2) and (3, 4) become
// {1, 3, 2, 4}.
Array EdgeArray(const EdgeList& edges) {
    std::vector<double> list(2 * edges.size());
    for (size_t r = 0; r < edges.size(); ++r) {
        list[r] = edges[r].first;
        list[r + edges.size()] = edges[r].second;
    }
    return testhost::matrix(edges.size(), 2, list);
}

// Uses EXPECT because the fatal ASSERT macros only work in functions returning void. A call
// without a first output yields an empty vector, which callers catch by comparing sizes or
// contents.
std::vector<double> Mates(const CallResult& r) {
    EXPECT_FALSE(r.ended_by_error) << r.error;
    EXPECT_TRUE(r.clean());
    if (r.outputs.empty() || !r.outputs[0]) return {};
    return testhost::values(r.outputs[0].get());
}

// talvisk's own path: the graph as a U file whose vertices list their neighbours in ascending
// order, read by the reader and matched by the exact core.
std::vector<double> TalviskMates(int32_t n, const EdgeList& edges, const std::string& path) {
    std::vector<std::vector<int32_t>> nb(static_cast<size_t>(n) + 1);
    for (const auto& e : edges) {
        if (e.first == e.second) continue;
        nb[e.first].push_back(e.second);
        nb[e.second].push_back(e.first);
    }
    std::string text = std::to_string(n) + " " + std::to_string(edges.size()) + " U\n";
    for (int32_t v = 1; v <= n; ++v) {
        // unique drops only neighbouring repeats, so the sort must come first. The order matters
        // for the result too: mates are compared one by one, and a graph can have several maximum
        // matchings.
        std::sort(nb[v].begin(), nb[v].end());
        nb[v].erase(std::unique(nb[v].begin(), nb[v].end()), nb[v].end());
        text += std::to_string(nb[v].size()) + " 0 0 0\n";
        for (int32_t w : nb[v]) text += std::to_string(w) + " 1\n";
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before ReadGraph opens it.
    std::ofstream(path, std::ios::binary) << text;
    int32_t count = 0;
    std::string error;
    talvisk::GraphPtr g(talvisk::ReadGraph(&count, path.c_str(), &error));
    EXPECT_TRUE(g) << error;
    std::remove(path.c_str());
    if (!g) return {};
    const talvisk::MateTable mate = talvisk::MaxCardinalityMatching(g.get());
    return std::vector<double>(mate.get() + 1, mate.get() + 1 + n);
}

// The exact mode is talvisk's matching of the same graph, whatever form the graph comes in:
// dense, sparse, an edge list shuffled, turned and repeated.
TEST(MaxMatchingGateway, ExactModeGivesTalvisksMatesForTheGraphAsAFile) {
    const std::string path = "/tmp/maxmatching_file_" + std::to_string(getpid()) + ".u";
    std::mt19937_64 rng(7);
    std::vector<testgraphs::Family> graphs;
    for (const auto& f : testgraphs::Families(300, 2)) graphs.push_back(f);
    for (int k = 0; k < 40; ++k) {
        const int32_t n = 2 + static_cast<int32_t>(rng() % 40);
        graphs.push_back({"random", n, testgraphs::RandomEdges(n, rng() % (3 * n), rng)});
    }
    for (const auto& g : graphs) {
        SCOPED_TRACE(g.name + " n=" + std::to_string(g.n));
        const std::vector<double> expected = TalviskMates(g.n, g.edges, path);
        // An unreadable file gives an empty vector; stopping here keeps it from serving as the
        // expected answer.
        ASSERT_EQ(expected.size(), static_cast<size_t>(g.n));
        // The list changes but the graph does not: about half the edges swap ends, the first third
        // is added again and the rows are shuffled. Ten edges become 13 rows.
        EdgeList turned = g.edges;
        for (auto& e : turned)
            if (rng() % 2) std::swap(e.first, e.second);
        turned.insert(turned.end(), g.edges.begin(), g.edges.begin() + g.edges.size() / 3);
        std::shuffle(turned.begin(), turned.end(), rng);
        const std::vector<double> dense = Dense(g.n, g.edges);
        const size_t n = static_cast<size_t>(g.n);
        EXPECT_EQ(Mates(call(mexFunction, 1, args(testhost::matrix(n, n, dense)))), expected);
        EXPECT_EQ(Mates(call(mexFunction, 1, args(testhost::sparseFromDense(n, n, dense)))),
                  expected);
        // Without 'n' the largest vertex number in the list sets the length of the result, so
        // isolated vertices numbered above it would be lost.
        EXPECT_EQ(Mates(call(mexFunction, 1,
                             args(EdgeArray(turned), charRow("edges"), charRow("n"), scalar(g.n)))),
                  expected);
    }
}

// Both modes through the host, certified maximum; the second output is the pair count.
TEST(MaxMatchingGateway, FastModeIsMaximumAndCountsItsPairs) {
    for (const auto& g : testgraphs::Families(2000, 9)) {
        SCOPED_TRACE(g.name);
        for (const char* mode : {"fast", "EXACT"}) {
            CallResult r = call(mexFunction, 2,
                                args(EdgeArray(g.edges), charRow(mode), charRow("n"), scalar(g.n)));
            const std::vector<double> mates = Mates(r);
            // A failed call gives no mates, and stopping here keeps the code below from reaching
            // for a second output that is not there.
            ASSERT_EQ(mates.size(), static_cast<size_t>(g.n));
            std::vector<int32_t> mate(1, 0);
            for (double m : mates) mate.push_back(static_cast<int32_t>(m));
            EXPECT_EQ(testgraphs::CertifyMaximum(g.n, g.edges, mate.data()), "");
            // Each pair shows up as two nonzero mates, so six of them mean three pairs. Dividing
            // by 2.0 leaves an odd count visible as a fraction instead of rounding it away.
            const auto matched =
                std::count_if(mates.begin(), mates.end(), [](double m) { return m != 0; });
            EXPECT_EQ(testhost::values(r.outputs[1].get()), std::vector<double>{matched / 2.0});
        }
    }
}

TEST(MaxMatchingGateway, InputFormsAndOptions) {
    // Path 1-2-3 as a 3-by-3 matrix.
    const std::vector<double> path = {0, 1, 0, 1, 0, 1, 0, 1, 0};
    struct Case {
        const char* what;
        std::vector<Array> inputs;
        std::vector<double> mates;
    };
    std::vector<Case> cases;
    cases.push_back({"dense", args(testhost::matrix(3, 3, path)), {2, 1, 0}});
    // Column by column this puts 5 at (2, 1), -2 at (1, 2), 9 at (3, 2) and 1 at (2, 3): the
    // path's pattern with unequal values. Only zero against nonzero may count, in the symmetry
    // check too.
    cases.push_back(
        {"weights ignored", args(testhost::matrix(3, 3, {0, 5, 0, -2, 0, 9, 0, 1, 0})), {2, 1, 0}});
    cases.push_back(
        {"logical", args(testhost::logical({3, 3}, {0, 1, 0, 1, 0, 1, 0, 1, 0})), {2, 1, 0}});
    cases.push_back({"int32", args(testhost::numeric(mxINT32_CLASS, {3, 3}, path)), {2, 1, 0}});
    cases.push_back({"sparse, n above the order",
                     args(testhost::sparseFromDense(3, 3, path), charRow("n"), scalar(5)),
                     {2, 1, 0, 0, 0}});
    cases.push_back({"loops on the diagonal", args(testhost::matrix(2, 2, {1, 0, 0, 1})), {0, 0}});
    cases.push_back({"2-by-2 is a matrix", args(testhost::matrix(2, 2, {0, 1, 1, 0})), {2, 1}});
    // A 2-by-2 input fits both readings and is a matrix unless 'edges' is given. Read as a list,
    // these columns hold the rows (1, 2) and (3, 4).
    cases.push_back({"2-by-2 list",
                     args(testhost::matrix(2, 2, {1, 3, 2, 4}), charRow("edges")),
                     {2, 1, 4, 3}});
    // One row of two columns is not square, so it is read as a list without the option. Its
    // largest number, 3, sets the vertex count, and vertex 1 gets 0.
    cases.push_back({"row list", args(testhost::row({2, 3})), {0, 3, 2}});
    cases.push_back({"int list", args(testhost::numeric(mxUINT8_CLASS, {1, 2}, {2, 1})), {2, 1}});
    cases.push_back({"empty list", args(testhost::matrix(0, 2)), {}});
    cases.push_back(
        {"empty list, n", args(testhost::matrix(0, 2), charRow("n"), scalar(2)), {0, 0}});
    cases.push_back({"empty matrix", args(testhost::empty(), charRow("fast")), {}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        CallResult r = call(mexFunction, 1, c.inputs);
        EXPECT_EQ(Mates(r), c.mates);
        ASSERT_EQ(r.outputs.size(), 1u);
        EXPECT_EQ(mxGetN(r.outputs[0].get()), 1u);
    }
}

// Each case pairs one faulty call with the exact identifier and message it must end with. Matrices
// are written column by column, so an element's position decides the indices named in the message.
TEST(MaxMatchingGateway, RefusesBadInputsWithTheirIdentifiers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<Array> inputs;
        int nlhs;
        const char* id;
        const char* text;
    };
    std::vector<Case> cases;
    cases.push_back({args(), 1, "maxmatching:nargin",
                     "One input needed at least: an adjacency matrix or an edge list."});
    cases.push_back({args(testhost::row({1, 2})), 3, "maxmatching:nargout",
                     "At most two outputs: the mates and the matching's size."});
    cases.push_back({args(testhost::row({1, 2}), charRow("quick")), 1, "maxmatching:option",
                     "Options are 'exact', 'fast', 'edges' and 'n' followed by the vertex count."});
    cases.push_back({args(testhost::row({1, 2}), scalar(1)), 1, "maxmatching:option",
                     "Options are 'exact', 'fast', 'edges' and 'n' followed by the vertex count."});
    for (double n : {-1.0, 2.5, nan}) {
        cases.push_back({args(testhost::row({1, 2}), charRow("n"), scalar(n)), 1, "maxmatching:n",
                         "The option 'n' takes a non-negative integer: the vertex count."});
    }
    cases.push_back({args(testhost::row({1, 2}), charRow("n")), 1, "maxmatching:n",
                     "The option 'n' takes a non-negative integer: the vertex count."});
    cases.push_back({args(testhost::matrix(3, 3), charRow("n"), scalar(2)), 1, "maxmatching:n",
                     "The option 'n' must not be below the order of A."});
    // 3e9 is a whole number but exceeds the int32_t limit of 2147483647, so it gets its own
    // identifier instead of maxmatching:n.
    cases.push_back({args(testhost::row({1, 2}), charRow("n"), scalar(3e9)), 1,
                     "maxmatching:tooLarge",
                     "The graph is too large for the matching's 32-bit vertex numbers."});
    cases.push_back(
        {args(charRow("ab")), 1, "maxmatching:A", "A must be a real numeric or logical matrix."});
    cases.push_back({args(testhost::complexColumn({1, 2}, {0, 1})), 1, "maxmatching:A",
                     "A must be a real numeric or logical matrix."});
    cases.push_back({args(testhost::numeric(mxDOUBLE_CLASS, {2, 2, 2}, std::vector<double>(8, 0))),
                     1, "maxmatching:A", "A must be a real numeric or logical matrix."});
    cases.push_back({args(testhost::matrix(2, 3)), 1, "maxmatching:A",
                     "A must be a square adjacency matrix or a k-by-2 edge list."});
    // Three rows by two columns select the list reading, but logical values cannot number
    // vertices.
    cases.push_back({args(testhost::logical({3, 2}, {1, 1, 1, 1, 1, 1})), 1, "maxmatching:A",
                     "An edge list must be a numeric k-by-2 matrix."});
    cases.push_back({args(testhost::matrix(3, 3), charRow("edges")), 1, "maxmatching:A",
                     "An edge list must be a numeric k-by-2 matrix."});
    cases.push_back({args(testhost::matrix(3, 3, {0, 0, 0, 0, 0, 1, 0, 0, 0})), 1,
                     "maxmatching:notSymmetric",
                     "A must be symmetric: A(3, 2) is nonzero but A(2, 3) is zero."});
    // The seventh element is row 1 of column 3, so here the lone nonzero lies above the diagonal,
    // and in the sparse form.
    cases.push_back({args(testhost::sparseFromDense(3, 3, {0, 0, 0, 0, 0, 0, 1, 0, 0})), 1,
                     "maxmatching:notSymmetric",
                     "A must be symmetric: A(1, 3) is nonzero but A(3, 1) is zero."});
    // NaN compares unequal to zero and the mirror entry A(1, 2) is 1, so without a check of its
    // own this would pass for an edge.
    cases.push_back(
        {args(testhost::matrix(2, 2, {0, nan, 1, 0})), 1, "maxmatching:NaN", "A(2, 1) is NaN."});
    cases.push_back({args(testhost::row({1, 2.5})), 1, "maxmatching:index",
                     "Edge list entry (1, 2) is 2.5; vertex numbers are positive integers."});
    cases.push_back({args(testhost::row({-3, 2})), 1, "maxmatching:index",
                     "Edge list entry (1, 1) is -3; vertex numbers are positive integers."});
    cases.push_back({args(testhost::row({nan, 2})), 1, "maxmatching:index",
                     "Edge list entry (1, 1) is nan; vertex numbers are positive integers."});
    cases.push_back({args(testhost::row({1, 9}), charRow("n"), scalar(4)), 1,
                     "maxmatching:outOfRange",
                     "Edge list entry (1, 2) is 9, beyond the vertex count n = 4."});
    cases.push_back({args(testhost::row({1, 3e9})), 1, "maxmatching:tooLarge",
                     "The graph is too large for the matching's 32-bit vertex numbers."});
    for (Case& c : cases) {
        SCOPED_TRACE(c.text);
        CallResult r = call(mexFunction, c.nlhs, c.inputs);
        EXPECT_TRUE(r.ended_by_error);
        EXPECT_EQ(r.error_id, c.id);
        EXPECT_EQ(r.error, c.text);
        EXPECT_TRUE(r.clean());
    }
}

// Ctrl-C pending: both modes end with the interrupt error, hold nothing, and the next call
// matches as usual.
TEST(MaxMatchingGateway, APendingInterruptEndsTheCallAndTheNextOneWorks) {
    const auto g = testgraphs::Families(3000, 4).back();  // hubpaths
    for (const char* mode : {"fast", "exact"}) {
        SCOPED_TRACE(mode);
        testhost::setInterrupt(true);
        CallResult stopped = call(mexFunction, 1, args(EdgeArray(g.edges), charRow(mode)));
        // Lowered before the checks, since a flag left up would also stop the next call, which
        // must succeed.
        testhost::setInterrupt(false);
        EXPECT_TRUE(stopped.ended_by_error);
        EXPECT_EQ(stopped.error_id, "maxmatching:interrupted");
        EXPECT_EQ(stopped.error, "The matching was interrupted.");
        EXPECT_TRUE(stopped.clean());
        // No 'n' is passed, so this size holds only because the highest-numbered vertex of the
        // graph has an edge.
        EXPECT_EQ(Mates(call(mexFunction, 1, args(EdgeArray(g.edges), charRow(mode)))).size(),
                  static_cast<size_t>(g.n));
    }
}

// Thousands of calls, good and refused, each leaving nothing behind (AddressSanitizer's leak
// check covers the heap).
TEST(MaxMatchingGateway, ThousandsOfCallsLeaveNothingBehind) {
    const auto g = testgraphs::Families(60, 8)[1];
    // A(2, 1) is 1 while A(1, 2) is 0, so this matrix is refused as not symmetric.
    const std::vector<double> bad = {0, 1, 0, 0};
    for (int k = 0; k < 3000; ++k) {
        // The remainder picks the call: 0 runs exact, 1 runs fast and 2 sends the refused matrix,
        // 1000 calls of each. Every refusal but the last is thus followed by a call that must
        // succeed.
        CallResult r =
            k % 3 == 2
                ? call(mexFunction, 1, args(testhost::matrix(2, 2, bad)))
                : call(mexFunction, 2, args(EdgeArray(g.edges), charRow(k % 3 ? "fast" : "exact")));
        ASSERT_TRUE(r.clean()) << "call " << k;
        ASSERT_EQ(r.ended_by_error, k % 3 == 2) << "call " << k;
    }
}

}  // namespace

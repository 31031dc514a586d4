// Allocation-failure sweeps: each operation runs once normally, then again with its 1st, 2nd,
// ... allocation refused, until a run reaches the end without meeting the refused one. Every
// run must end cleanly: no exception, an error with a reason or a result identical to the
// normal run's, and no block of the heap left held once the caller releases the result.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "matching/edges_from_arrays.h"
#include "matching/fast_matching.h"
#include "matching/graph.h"
#include "matching/graph_file.h"
#include "matching/max_cardinality_matching.h"
#include "matching/point_sets.h"
#include "tests/alloc_fail/failing_malloc.h"
#include "tests/support/scratch_folder.h"

namespace {

using testsupport::fileContents;

using talvisk::GraphPtr;
using talvisk::HalfEdge;
using talvisk::Vertex;

// Summed over the Sweep calls of the process and printed when the suite is torn down.
size_t total_injected = 0;

// Mixes values into a fingerprint of a result, without allocating.
struct Fingerprint {
    // With nothing added the value stays at this start, so two runs that both produced nothing
    // compare equal.
    uint64_t value = 1469598103934665603ULL;
    void Add(int64_t x) {
        // Takes all eight bytes, lowest first. The multiplier is odd, so each step can be undone
        // modulo 2^64: two sequences of equal length that differ in a single byte cannot end at
        // the same value. The order of the values counts too.
        for (int byte = 0; byte < 8; ++byte) {
            value ^= static_cast<uint64_t>(x >> (8 * byte)) & 0xff;
            value *= 1099511628211ULL;
        }
    }
};

// Walks vertices 1 to n and each adjacency list in its stored order, so a graph with the same
// edges listed in another order prints differently. g must not be null; callers use 0 for a
// missing graph.
uint64_t GraphPrint(const Vertex* g) {
    Fingerprint f;
    const int32_t n = talvisk::VertexCount(g);
    f.Add(n);
    for (int32_t v = 1; v <= n; ++v) {
        f.Add(g[v].degree);
        f.Add(g[v].label);
        f.Add(g[v].xpos);
        f.Add(g[v].ypos);
        for (const HalfEdge* h = g[v].adj; h != nullptr; h = h->succ) {
            f.Add(h->to);
            f.Add(h->weight);
        }
    }
    return f.value;
}

// What the undisturbed first run gave; the runs with a refused allocation are held against it.
struct Outcome {
    bool ok = false;
    std::string error;
    uint64_t print = 0;
};

// run: the operation, armed; it fills *error on failure and returns whether it succeeded.
// finish: after disarming, fingerprints what run produced and releases it.
// Returns the allocation numbers whose refusal made run throw std::bad_alloc; any other
// exception, a leak, a lost result or a failure without a reason fails the test here.
std::vector<size_t> Sweep(const std::string& what, const std::function<bool(std::string*)>& run,
                          const std::function<uint64_t()>& finish) {
    Outcome reference;
    {
        std::string error;
        reference.ok = run(&error);
        reference.error = error;
        // Also releases the result, so that the first armed run starts from the same empty state
        // as this one did.
        reference.print = finish();
    }
    std::vector<size_t> bad_alloc_escapes;
    const ::testing::TestResult* results =
        ::testing::UnitTest::GetInstance()->current_test_info()->result();
    // Taken here and not assumed to be zero: a failure recorded by an earlier sweep of the same
    // test must not cut this one short.
    const int parts_before = results->total_part_count();
    size_t k = 1;
    // An operation that makes three allocations runs with k = 1, 2, 3 and 4. The fourth run meets
    // no refusal and ends the loop, which leaves k - 1 = 3 as the number injected.
    for (;; ++k) {
        bool threw = false;
        bool threw_bad_alloc = false;
        bool ok = false;
        uint64_t print = 0;
        // Lives outside the block below, so that the operation's own error string is destroyed
        // before the held blocks are counted. Had that string grown past its reserve while armed,
        // its memory would otherwise look like a leak.
        std::string error_copy;
        {
            std::string error;
            error.reserve(256);  // the caller's buffer is not the allocation under test
            failing_malloc::Arm(k);
            try {
                ok = run(&error);
            } catch (const std::bad_alloc&) {
                threw_bad_alloc = true;
            } catch (...) {
                threw = true;
            }
            // Must come before finish, which may allocate for itself (reading a written file back,
            // for example) and must not have that refused. finish runs after failed and throwing
            // runs too, so partial results are released before the leak check.
            failing_malloc::Disarm();
            print = finish();
            error_copy = error;
        }
        const bool refused = failing_malloc::Failed();
        // Once the tracker has lost count of blocks, the leak check below would mean nothing, so
        // the sweep stops before it.
        if (failing_malloc::Overflowed()) {
            ADD_FAILURE() << what << ": more blocks held than the tracker follows";
            break;
        }
        EXPECT_FALSE(threw) << what << ": an exception escaped when allocation " << k << " failed";
        EXPECT_EQ(failing_malloc::HeldBlocks(), 0u)
            << what << ": " << failing_malloc::HeldBytes() << " bytes leaked when allocation " << k
            << " failed";
        // The operation finished with fewer than k allocations, so nothing was refused and it has
        // to succeed or fail just as the normal run did. Larger values of k would only repeat this
        // run.
        if (!refused) {
            EXPECT_EQ(ok, reference.ok) << what;
            break;
        }
        // Recorded and not failed here: each caller decides whether an escaping std::bad_alloc is
        // acceptable by looking at the returned list.
        if (threw_bad_alloc) {
            bad_alloc_escapes.push_back(k);
        } else if (ok) {
            // Going on after a refusal is fine only when nothing was lost.
            EXPECT_TRUE(reference.ok) << what << ", allocation " << k;
            EXPECT_EQ(print, reference.print)
                << what << ": a different result when allocation " << k << " failed";
        } else {
            EXPECT_FALSE(error_copy.empty()) << what << ": no reason given, allocation " << k;
        }
        // Compares with the count taken before the loop, so any expectation that failed in this
        // round ends the sweep. Without it, one leak could be reported again for every later k.
        if (results->total_part_count() != parts_before) break;  // one report per operation
    }
    total_injected += k - 1;
    std::printf("%s: %zu allocation failures injected", what.c_str(), k - 1);
    if (!bad_alloc_escapes.empty())
        std::printf(", %zu ended by std::bad_alloc", bad_alloc_escapes.size());
    std::printf("\n");
    return bad_alloc_escapes;
}

class AllocFail : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { folder_ = new testsupport::ScratchFolder("alloc_fail"); }
    static void TearDownTestSuite() {
        delete folder_;
        std::printf("allocation failures injected in this suite: %zu\n", total_injected);
    }
    static std::string File(const std::string& name, const std::string& text) {
        return folder_->write(name, text);
    }
    // Only names a place in the folder and creates nothing; the missing-file cases depend on no
    // test having written that name.
    static std::string Path(const std::string& name) { return folder_->file(name); }
    // One folder for the whole suite, so files outlive the test that wrote them. Names such as m.u
    // are written again for each new graph, which works because each graph is read before the next
    // is written.
    static testsupport::ScratchFolder* folder_;
};
testsupport::ScratchFolder* AllocFail::folder_ = nullptr;

// A random graph as a U file: n vertices, about n * degree / 2 edges.
std::string RandomGraphText(int32_t n, int degree, unsigned seed) {
    // The seed is fixed and the raw generator output is reduced with %, not passed through a
    // library distribution whose results may vary, so the text is the same with every standard
    // library.
    std::mt19937 random(seed);
    std::vector<std::vector<std::pair<int32_t, int32_t>>> lists(n + 1);
    for (int32_t u = 1; u <= n; ++u) {
        // Integer division: degree 6 with 150 vertices adds 3 edges per vertex, 450 in all, while
        // degree 3 adds just one per vertex.
        for (int e = 0; e < degree / 2; ++e) {
            const int32_t v = 1 + static_cast<int32_t>(random() % n);
            const auto w = static_cast<int32_t>(random() % 100);
            // Each edge goes into the lists of both ends, as the format needs. v is drawn freely,
            // so loops (both entries then land in the same list) and parallel edges can occur.
            lists[u].emplace_back(v, w);
            lists[v].emplace_back(u, w);
        }
    }
    std::ostringstream text;
    text << n << " 0 U\n";
    for (int32_t u = 1; u <= n; ++u) {
        // The list length comes first because it tells how many neighbour lines follow; then the
        // label and the two coordinates.
        text << lists[u].size() << " " << u << " " << u % 7 << " " << u % 5 << "\n";
        for (auto [v, w] : lists[u]) text << v << " " << w << "\n";
    }
    return text.str();
}

// The path 1-2-3 with weights 5 and 6 and labels 10, 20 and 30; each edge appears once from either
// end.
const char kExampleGraph[] = "3 2 U\n1 10 0 0\n2 5\n2 20 4 0\n1 5\n3 6\n1 30 8 0\n2 6\n";

TEST_F(AllocFail, ReadGraph) {
    // Besides sound graphs, the table has files with one defect each: a first vertex that
    // announces two neighbours but lists one, a type letter other than U, and a neighbour 9 in a
    // graph of two vertices. No expected result is given, since Sweep takes the normal run as its
    // measure.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"example.u", kExampleGraph},
        {"empty.u", "0 0 U\n"},
        {"random.u", RandomGraphText(150, 6, 7)},
        {"ends_early.u", "4 3 U\n2 1 0 0\n2 1\n"},
        {"not_undirected.u", "3 0 E\n"},
        {"neighbour_above.u", "2 1 U\n1 1 0 0\n9 1\n"},
    };
    for (const auto& [name, text] : files) {
        const std::string path = File(name, text);
        // Declared outside both lambdas: run stores the graph here, and finish prints and frees it
        // after the allocator is disarmed.
        GraphPtr result;
        Sweep(
            "ReadGraph " + name,
            [&](std::string* error) {
                int32_t n = 0;
                result.reset(talvisk::ReadGraph(&n, path.c_str(), error));
                return result != nullptr;
            },
            [&] {
                const uint64_t print = result ? GraphPrint(result.get()) : 0;
                result.reset();
                return print;
            });
    }
    GraphPtr none;
    const std::string missing = Path("missing.u");
    Sweep(
        "ReadGraph missing file",
        [&](std::string* error) {
            int32_t n = 0;
            none.reset(talvisk::ReadGraph(&n, missing.c_str(), error));
            return none != nullptr;
        },
        [&] { return uint64_t{0}; });
}

TEST_F(AllocFail, ReadPointsAndMatrices) {
    // The first point file has text after its last point and the second has a letter where a
    // number belongs. The four-point table lists the distances above the diagonal, 3 + 2 + 1 = 6
    // of them; its faulty partner carries the type letter U.
    const std::string points = File("points.e", "4 E\n0 0\n3 4\n-5 2\n7 7 trailing\n");
    const std::string bad_points = File("bad.e", "3 E\n0 0\nx 1\n");
    const std::string table = File("table.m", "4 M\n1 2 3\n4 5\n6\n");
    const std::string bad_table = File("bad.m", "3 U\n");
    for (const std::string& path : {points, bad_points}) {
        talvisk::PointSetPtr set;
        Sweep(
            "ReadEuclid " + path.substr(path.rfind('/') + 1),
            [&](std::string* error) {
                int32_t n = 0;
                set.reset(talvisk::ReadEuclid(&n, path.c_str(), error));
                return set != nullptr;
            },
            [&] {
                Fingerprint f;
                if (set) {
                    // Element 0 holds the number of points in its xpos, and the points follow from
                    // 1. Starting at 0 puts the count into the fingerprint as well, so four points
                    // mean five elements.
                    for (int32_t i = 0; i <= set.get()[0].xpos; ++i) {
                        f.Add(set.get()[i].xpos);
                        f.Add(set.get()[i].ypos);
                    }
                }
                set.reset();
                return f.value;
            });
    }
    for (const std::string& path : {table, bad_table}) {
        talvisk::DistanceMatrixPtr matrix;
        Sweep(
            "ReadMatrix " + path.substr(path.rfind('/') + 1),
            [&](std::string* error) {
                int32_t n = 0;
                matrix.reset(talvisk::ReadMatrix(&n, path.c_str(), error));
                return matrix != nullptr;
            },
            [&] {
                Fingerprint f;
                if (matrix) {
                    const int32_t n = matrix.get()[0];
                    // Entry 0 holds n and the last index is n * (n + 1): for n = 4, entries 0 to
                    // 20 are read.
                    for (int32_t e = 0; e <= n * (n + 1); ++e) f.Add(matrix.get()[e]);
                }
                matrix.reset();
                return f.value;
            });
    }
}

uint64_t TextPrint(const std::string& text) {
    Fingerprint f;
    for (char c : text) f.Add(c);
    return f.value;
}

TEST_F(AllocFail, WritersAndClone) {
    int32_t n = 0;
    std::string error;
    // The inputs are read before any sweep arms the allocator and live until the test ends, so
    // their memory is neither refused nor counted as held by the operation under test.
    GraphPtr g(talvisk::ReadGraph(&n, File("w.u", RandomGraphText(60, 4, 3)).c_str(), &error));
    ASSERT_TRUE(g) << error;
    talvisk::PointSetPtr points(
        talvisk::ReadEuclid(&n, File("w.e", "3 E\n1 2\n3 4\n5 6\n").c_str(), &error));
    ASSERT_TRUE(points) << error;
    talvisk::DistanceMatrixPtr table(
        talvisk::ReadMatrix(&n, File("w.m", "3 M\n1 2\n3\n").c_str(), &error));
    ASSERT_TRUE(table) << error;
    const std::string out = Path("written");
    auto written = [&] {
        const uint64_t print = TextPrint(fileContents(out));
        // Removing the file after each run, failed ones included, keeps the output of an earlier
        // run from passing for that of a later run that wrote nothing.
        std::remove(out.c_str());
        return print;
    };
    // The returned list must be empty: a writer has to answer a refusal with false and a reason,
    // or still write the same bytes, and may not let std::bad_alloc through.
    EXPECT_TRUE(Sweep(
                    "WriteGraph",
                    [&](std::string* e) { return talvisk::WriteGraph(g.get(), out.c_str(), e); },
                    written)
                    .empty());
    EXPECT_TRUE(
        Sweep(
            "WriteEuclid",
            [&](std::string* e) { return talvisk::WriteEuclid(points.get(), out.c_str(), e); },
            written)
            .empty());
    EXPECT_TRUE(
        Sweep(
            "WriteMatrix",
            [&](std::string* e) { return talvisk::WriteMatrix(table.get(), out.c_str(), e); },
            written)
            .empty());

    GraphPtr copy;
    const std::vector<size_t> clone_escapes = Sweep(
        "CloneGraph",
        [&](std::string* e) {
            copy.reset(talvisk::CloneGraph(g.get()));
            // CloneGraph takes no error string, so the reason that Sweep demands is supplied here.
            // The short text fits the 256 bytes reserved beforehand and so makes no allocation
            // while armed.
            if (!copy) *e = "no memory";
            return copy != nullptr;
        },
        [&] {
            const uint64_t print = copy ? GraphPrint(copy.get()) : 0;
            copy.reset();
            return print;
        });
    EXPECT_TRUE(clone_escapes.empty());
}

TEST_F(AllocFail, Matching) {
    // The blossom graph has the odd cycle 1-2-3 and the edges 2-4, 3-5, 4-5 and 4-6. Vertex 6 can
    // only be matched with 4, which leaves 3-5 and 1-2 to complete a matching of all six. The
    // random graphs have 200 and 480 edges.
    const std::vector<std::pair<std::string, std::string>> graphs = {
        {"example", kExampleGraph},
        {"empty", "0 0 U\n"},
        {"blossom",
         "6 7 U\n2 1 0 0\n2 0\n3 0\n3 2 0 0\n1 0\n3 0\n4 0\n3 3 0 0\n1 0\n2 0\n5 0\n"
         "3 4 0 0\n2 0\n5 0\n6 0\n2 5 0 0\n3 0\n4 0\n1 6 0 0\n4 0\n"},
        {"random sparse", RandomGraphText(200, 3, 11)},
        {"random dense", RandomGraphText(80, 12, 5)},
    };
    for (const auto& [name, text] : graphs) {
        int32_t n = 0;
        std::string error;
        GraphPtr g(talvisk::ReadGraph(&n, File("m.u", text).c_str(), &error));
        ASSERT_TRUE(g) << error;
        talvisk::MateTable mate;
        const std::vector<size_t> escapes = Sweep(
            "MaxCardinalityMatching " + name,
            [&](std::string* e) {
                talvisk::MatchingFault fault = talvisk::MatchingFault::None;
                mate = talvisk::MaxCardinalityMatching(g.get(), &fault);
                // The function reports a fault code and no text, so it is put into words here;
                // both strings fit the reserved buffer.
                if (!mate && fault != talvisk::MatchingFault::OutOfMemory)
                    *e = "a fault other than OutOfMemory";
                else if (!mate)
                    *e = "out of memory";
                return mate != nullptr;
            },
            [&] {
                Fingerprint f;
                if (mate)
                    for (int32_t v = 0; v <= n; ++v) f.Add(mate[v]);
                mate.reset();
                return f.value;
            });
        EXPECT_TRUE(escapes.empty()) << name;
    }
}

// The fast search and the builders from arrays: refused memory is OutOfMemory, never a
// different matching or a leak.
TEST_F(AllocFail, FastMatchingAndArrayBuilders) {
    std::mt19937 random(4);
    const int64_t rows = 400;
    // Two ends for each of the 400 rows, drawn from 1 to 150, so that no end is zero.
    std::vector<double> list(2 * rows);
    for (double& v : list) v = 1 + static_cast<double>(random() % 150);
    const int64_t order = 40;
    std::vector<double> dense(order * order, 0);
    std::vector<int64_t> jc(order + 1, 0), ir;
    std::vector<double> values;
    for (int64_t j = 0; j < order; ++j) {
        for (int64_t i = 0; i < order; ++i) {
            // True when i and j both leave remainder 0, or both remainder 1, on division by 3. The
            // test is symmetric in i and j, so the matrix is too, and columns 2, 5, 8 and so on
            // stay empty.
            if (i != j && (i * j + i + j) % 3 == 0) {
                dense[i + j * order] = 1;
                ir.push_back(i);
                values.push_back(1);
            }
        }
        // Column j occupies positions jc[j] to jc[j + 1] - 1 of ir, with rows ascending. Column 0
        // has 13 entries and column 1 has 12, so jc begins 0, 13, 25, and the empty column 2
        // repeats the 25.
        jc[j + 1] = static_cast<int64_t>(ir.size());
    }
    // Shared by the three sweeps below, which works because fingerprint empties both after every
    // run.
    talvisk::MatchingEdges edges;
    talvisk::MateTable mate;
    const auto fingerprint = [&] {
        Fingerprint f;
        for (int64_t e = 0; e < 2 * edges.count; ++e) f.Add(edges.ends[e]);
        if (mate)
            for (int32_t v = 0; v <= edges.vertex_count; ++v) f.Add(mate[v]);
        mate.reset();
        // The ends are a plain block that the caller owns, so they are freed by hand. Clearing the
        // pointer and the count together keeps the next run from freeing the block twice or
        // reading it after a builder that failed early.
        std::free(edges.ends);
        edges.ends = nullptr;
        edges.count = 0;
        return f.value;
    };
    const auto built = [](talvisk::ArrayFaultAt at, std::string* e) {
        if (at.fault == talvisk::ArrayFault::None) return true;
        *e = at.fault == talvisk::ArrayFault::OutOfMemory ? "out of memory" : "another fault";
        return false;
    };
    std::vector<size_t> escapes = Sweep(
        "EdgesFromList and FastMaximumMatching",
        [&](std::string* e) {
            // If the edges are built but the matching then fails, the edges are still held when
            // this lambda returns; fingerprint frees them, so they do not count as a leak.
            if (!built(talvisk::EdgesFromList(rows, list.data(), -1, &edges), e)) return false;
            talvisk::FastMatchingStatus status = talvisk::FastMatchingStatus::Ok;
            mate = talvisk::FastMaximumMatching(edges, nullptr, &status);
            if (!mate)
                *e = status == talvisk::FastMatchingStatus::OutOfMemory ? "out of memory"
                                                                        : "another fault";
            return mate != nullptr;
        },
        fingerprint);
    EXPECT_TRUE(escapes.empty());
    escapes = Sweep(
        "EdgesFromSparse",
        [&](std::string* e) {
            // No matching is run on these edges, so mate stays null and the fingerprint covers the
            // edge ends alone.
            return built(
                talvisk::EdgesFromSparse(order, jc.data(), ir.data(), values.data(), -1, &edges),
                e);
        },
        fingerprint);
    EXPECT_TRUE(escapes.empty());
    escapes = Sweep(
        "EdgesFromDense",
        [&](std::string* e) {
            return built(talvisk::EdgesFromDense(order, dense.data(), -1, &edges), e);
        },
        fingerprint);
    EXPECT_TRUE(escapes.empty());
}

// The readers build their error message after the fault: when that message's own memory is
// refused, std::bad_alloc leaves the reader instead of a null result with a reason. The sweeps
// above tolerate this (and still require that nothing leaks); these cases show it.
TEST_F(AllocFail, ReaderMessageMemory) {
    // Each file fails in its own way: the graph stops inside its first neighbour list, the second
    // point has a letter for a coordinate, and the table for three points gives one of its three
    // distances.
    const std::string graph = File("short.u", "4 3 U\n2 1 0 0\n2 1\n");
    const std::string points = File("short.e", "3 E\n0 0\nx 1\n");
    const std::string table = File("short.m", "3 M\n1\n");
    const std::string missing = Path("missing.u");
    GraphPtr g;
    talvisk::PointSetPtr set;
    talvisk::DistanceMatrixPtr matrix;
    // One finisher serves all the sweeps here; resetting a pointer that is already null does
    // nothing. The constant 0 is enough because these reads give no result to compare.
    auto release = [&] {
        g.reset();
        set.reset();
        matrix.reset();
        return uint64_t{0};
    };
    int32_t n = 0;
    // The list must be empty, so a std::bad_alloc that leaves the reader fails the case. Comparing
    // whole lists makes the failure message show which allocation numbers were involved.
    EXPECT_EQ(Sweep(
                  "ReadGraph, file ends early",
                  [&](std::string* e) {
                      g.reset(talvisk::ReadGraph(&n, graph.c_str(), e));
                      return g != nullptr;
                  },
                  release),
              std::vector<size_t>{});
    EXPECT_EQ(Sweep(
                  "ReadGraph, missing file",
                  [&](std::string* e) {
                      g.reset(talvisk::ReadGraph(&n, missing.c_str(), e));
                      return g != nullptr;
                  },
                  release),
              std::vector<size_t>{});
    EXPECT_EQ(Sweep(
                  "ReadEuclid, field not a number",
                  [&](std::string* e) {
                      set.reset(talvisk::ReadEuclid(&n, points.c_str(), e));
                      return set != nullptr;
                  },
                  release),
              std::vector<size_t>{});
    EXPECT_EQ(Sweep(
                  "ReadMatrix, file ends early",
                  [&](std::string* e) {
                      matrix.reset(talvisk::ReadMatrix(&n, table.c_str(), e));
                      return matrix != nullptr;
                  },
                  release),
              std::vector<size_t>{});
}

}  // namespace

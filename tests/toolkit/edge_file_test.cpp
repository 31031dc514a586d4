// ReadMatchingEdges against the store's route (ReadGraph, then EdgesFromGraph): the same edge
// sequence or the same message, file for file.
#include "matching/edge_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "matching/graph_file.h"
#include "matching/max_cardinality_matching.h"
#include "tests/toolkit/graph_file_cases.h"
#include "tests/toolkit/scratch_files.h"

namespace talvisk {
namespace {

using toolkit_test::Contents;
using toolkit_test::Scratch;

struct Outcome {
    bool ok = false;
    int32_t count = -7;
    std::string error;
    int32_t vertex_count = -1;
    std::vector<int32_t> ends;
};

void ExpectSame(const Outcome& direct, const Outcome& stored) {
    EXPECT_EQ(direct.ok, stored.ok);
    EXPECT_EQ(direct.error, stored.error);
    EXPECT_EQ(direct.count, stored.count);
    EXPECT_EQ(direct.vertex_count, stored.vertex_count);
    EXPECT_EQ(direct.ends, stored.ends);
}

Outcome ThroughTheStore(const std::string& path) {
    Outcome o;
    GraphPtr g(ReadGraph(&o.count, path.c_str(), &o.error));
    if (!g) return o;
    MatchingEdges edges;
    o.ok = EdgesFromGraph(g.get(), &edges) == MatchingFault::None;
    o.vertex_count = edges.vertex_count;
    o.ends.assign(edges.ends, edges.ends + 2 * edges.count);
    return o;
}

Outcome Direct(const std::string& path) {
    Outcome o;
    MatchingEdges edges;
    o.ok = ReadMatchingEdges(&o.count, path.c_str(), &edges, &o.error);
    if (!o.ok) {
        EXPECT_EQ(edges.ends, nullptr);
        EXPECT_EQ(edges.count, 0);
        return o;
    }
    o.vertex_count = edges.vertex_count;
    o.ends.assign(edges.ends, edges.ends + 2 * edges.count);
    return o;
}

void Compare(const std::string& path) {
    SCOPED_TRACE(path);
    ExpectSame(Direct(path), ThroughTheStore(path));
}

TEST(EdgeFile, AgreesWithTheStoreOnTheTablesAndTheCorpus) {
    int index = 0;
    for (const auto& c : graph_file_cases::LenientFiles()) {
        Compare(Scratch("lenient_edges" + std::to_string(index++), c.text));
    }
    for (const auto& c : graph_file_cases::MalformedFiles()) {
        Compare(Scratch("bad_edges" + std::to_string(index++), c.text));
    }
    int corpus = 0;
    for (const auto& entry : std::filesystem::directory_iterator(GRAPH_FILE_CORPUS)) {
        Compare(entry.path().string());
        ++corpus;
    }
    EXPECT_GT(corpus, 0);
    Compare("/nonexistent/graph.u");
    Compare(toolkit_test::ScratchFolder());
}

// Random files with every kind of neighbour record (lower, higher, self, 0, above n, parallel),
// whole and cut off at random places, so that both routes meet the same faults mid-record.
TEST(EdgeFile, AgreesWithTheStoreOnRandomAndTruncatedFiles) {
    std::mt19937 random(11);
    auto pick = [&random](int bound) { return static_cast<int>(random() % bound); };
    for (int round = 0; round < 60; ++round) {
        const int32_t n = 1 + pick(round < 50 ? 12 : 3000);
        std::string text = std::to_string(n) + " " + std::to_string(pick(9)) + " U\n";
        for (int32_t i = 1; i <= n; ++i) {
            const int k = pick(7) - 1;
            text += std::to_string(k) + " " + std::to_string(i) + " 0 " + std::to_string(-i) +
                    (pick(3) == 0 ? " L\n" : "\n");
            for (int r = 0; r < k; ++r) {
                const int32_t to = pick(40) == 0 ? n + 1 : pick(n + 2) - 1;
                text += std::to_string(to) + (pick(4) == 0 ? "\n\t" : " ") +
                        std::to_string(pick(100)) + "\n";
            }
        }
        Compare(Scratch("random_edges.u", text));
        Compare(Scratch("cut_edges.u",
                        text.substr(0, static_cast<size_t>(pick(static_cast<int>(text.size()))))));
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// The peak resident size of a child that runs body, above what it held before, in bytes.
long PeakGrowth(void (*body)(const std::string&), const std::string& path) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        auto status_kb = [](const char* key) {
            const std::string status = Contents("/proc/self/status");
            const size_t at = status.find(key);
            return at == std::string::npos ? -1L : std::atol(status.c_str() + at + strlen(key));
        };
        // A forked child starts with its parent's peak: start the peak over from here.
        if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", refs);
            std::fclose(refs);
        }
        const long before = status_kb("VmRSS:");
        body(path);
        const long growth = (status_kb("VmHWM:") - before) * 1024;
        ssize_t written = write(pipe_ends[1], &growth, sizeof growth);
        _exit(written == sizeof growth ? 0 : 1);
    }
    close(pipe_ends[1]);
    long growth = -1;
    if (read(pipe_ends[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return growth;
}

void ReadAndExpectEarlyEnd(const std::string& path) {
    int32_t count = 0;
    MatchingEdges edges;
    std::string error;
    const bool ok = ReadMatchingEdges(&count, path.c_str(), &edges, &error);
    if (ok || error.find("the file ends early") == std::string::npos) _exit(2);
}

// The file through a pipe on standard input, the reader told to read standard input.
void ReadFromStandardInput(const std::string& path) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) _exit(3);
    if (fork() == 0) {
        const std::string text = Contents(path);
        ssize_t written = write(pipe_ends[1], text.data(), text.size());
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    close(pipe_ends[1]);
    if (dup2(pipe_ends[0], 0) < 0) _exit(3);
    ReadAndExpectEarlyEnd("");
}

// A vertex that claims two billion neighbours, and a neighbour record naming the highest vertex
// of a two-billion-vertex header: what is taken grows with the records that came, not with
// what the counts promise.
TEST(EdgeFile, MemoryGrowsWithTheFileNotWithItsCounts) {
    if (kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's own bookkeeping swamps the figure";
    const int64_t pairs = 4000000;  // 16 MB of "2 5\n"
    std::string text = "3 0 U\n2000000000 0 0 0\n";
    text.reserve(text.size() + 4 * pairs);
    for (int64_t r = 0; r < pairs; ++r) text += "2 5\n";
    const std::string claims = Scratch("claims.u", text);
    const long file_bytes = static_cast<long>(text.size());
    text.clear();
    text.shrink_to_fit();
    const long growth = PeakGrowth(ReadAndExpectEarlyEnd, claims);
    ASSERT_GT(growth, 0);
    // 8 bytes per 4-byte record, doubling as it grows, and the reader's block.
    EXPECT_LT(growth, 4 * file_bytes + (8L << 20)) << "file of " << file_bytes << " bytes";
    std::filesystem::remove(claims);

    // Through a pipe, where no file size bounds the header's count.
    const std::string far = Scratch("far.u", "2000000000 0 U\n1 0 0 0\n2000000000 1\n");
    const long far_growth = PeakGrowth(ReadFromStandardInput, far);
    ASSERT_GT(far_growth, 0);
    EXPECT_LT(far_growth, 8L << 20);
}

}  // namespace
}  // namespace talvisk

// Empty names select the process's standard streams, which stay open and are shared: each
// reader must take no more from standard input than its own records.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "matching/edge_file.h"
#include "matching/graph_file.h"
#include "matching/point_sets.h"
#include "tests/toolkit/scratch_files.h"

namespace talvisk {
namespace {

using toolkit_test::Scratch;

void UseAsStandardInput(const std::string& text) {
    ASSERT_NE(std::freopen(Scratch("stdin.txt", text).c_str(), "r", stdin), nullptr);
}

TEST(StandardStreams, ReadersShareStandardInputRecordByRecord) {
    UseAsStandardInput(
        "2 1 U\n1 0 0 0\n2 7 L\n1 0 0 0\n1 7\n"
        "2 E\n1 1\n5 5 rest\n"
        "3 M\n4 5\n6\n"
        "left over\n");
    std::string error;
    int32_t count = 0;
    GraphPtr g(ReadGraph(&count, "", &error));
    ASSERT_TRUE(g) << error;
    EXPECT_EQ(EdgeCount(g.get()), 1);
    PointSetPtr points(ReadEuclid(&count, "", &error));
    ASSERT_TRUE(points) << error;
    EXPECT_EQ(IntCeilDistance(points.get(), 1, 2), 6);
    DistanceMatrixPtr matrix(ReadMatrix(&count, "", &error));
    ASSERT_TRUE(matrix) << error;
    EXPECT_EQ(matrix.get()[2 * 3 + 3], 6);
    // Still open, positioned just after the last record.
    char rest[16] = {};
    ASSERT_NE(std::fgets(rest, sizeof rest, stdin), nullptr);
    EXPECT_STREQ(rest, "left over\n");
}

TEST(StandardStreams, FaultsOnStandardInputCarryTheEmptyName) {
    UseAsStandardInput("3 2 E\n");
    std::string error;
    int32_t count = 0;
    EXPECT_EQ(ReadGraph(&count, "", &error), nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(error, "ReadGraph: file  does not contain an undirected graph\n");
    UseAsStandardInput("2 E\n1\n");
    EXPECT_EQ(ReadEuclid(&count, "", &error), nullptr);
    EXPECT_EQ(error, "ReadEuclid: file , line 2: the file ends early\n");
}

TEST(StandardStreams, WritersLeaveStandardOutputOpen) {
    GraphPtr g(CreateGraph(2));
    ASSERT_TRUE(InsertEdge(g.get(), 2, 1, 3));
    PointSetPtr points(CreatePointSet(1));
    points.get()[1] = {4, -4};
    DistanceMatrixPtr matrix(CreateDistanceMatrix(2));
    matrix.get()[2 * 1 + 2] = matrix.get()[2 * 2 + 1] = 9;

    std::string error;
    testing::internal::CaptureStdout();
    const bool wrote = WriteGraph(g.get(), "", &error) && WriteEuclid(points.get(), "", &error) &&
                       WriteMatrix(matrix.get(), "", &error) && WriteGraph(g.get(), "", &error);
    const std::string text = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(wrote) << error;
    const std::string graph = "2 1 U\n1 1 0 0 L\n2 3 L\n1 2 0 0 L\n1 3 L\n";
    EXPECT_EQ(text, graph + "1 E\n4 -4\n" + "2 M\n9 \n" + graph);
}

// Each reader of the toolkit, as a call that gives its message (empty on success).
struct NamedReader {
    const char* op;
    const char* opening;  // a header and part of the first record
    std::function<std::string(const char* name, const volatile int* stop)> read;
};

const NamedReader kReaders[] = {
    {"ReadGraph", "2 1 U\n1 0",
     [](const char* name, const volatile int* stop) {
         std::string error;
         int32_t count = 0;
         GraphPtr g(ReadGraph(&count, name, &error, stop));
         return error;
     }},
    // The direct route into the matching's edges reports as ReadGraph does.
    {"ReadGraph", "2 1 U\n1 0",
     [](const char* name, const volatile int* stop) {
         std::string error;
         int32_t count = 0;
         MatchingEdges edges;
         ReadMatchingEdges(&count, name, &edges, &error, stop);
         return error;
     }},
    {"ReadEuclid", "2 E\n1",
     [](const char* name, const volatile int* stop) {
         std::string error;
         int32_t count = 0;
         PointSetPtr points(ReadEuclid(&count, name, &error, stop));
         return error;
     }},
    {"ReadMatrix", "3 M\n1",
     [](const char* name, const volatile int* stop) {
         std::string error;
         int32_t count = 0;
         DistanceMatrixPtr matrix(ReadMatrix(&count, name, &error, stop));
         return error;
     }},
};

double SecondsOf(const std::function<void()>& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A FIFO without a writer would hold open() for good, a terminal or device the reads.
TEST(StandardStreams, NamedInputsThatAreNotRegularFilesAreRefusedAtOnce) {
    const std::string fifo = toolkit_test::ScratchPath("graph.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string names[] = {fifo, toolkit_test::ScratchFolder(), "/dev/null"};
    for (const NamedReader& reader : kReaders) {
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(reader.op) + " " + name);
            std::string error;
            EXPECT_LT(SecondsOf([&] { error = reader.read(name.c_str(), nullptr); }), 5.0);
            EXPECT_EQ(error,
                      std::string(reader.op) + ": file " + name + " is not a regular file\n");
        }
    }
}

// Opening a FIFO for writing waits for a reader as long as none comes.
TEST(StandardStreams, WritersFailAtOnceOnAFifoWithoutReader) {
    const std::string fifo = toolkit_test::ScratchPath("out.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    GraphPtr g(CreateGraph(1));
    PointSetPtr points(CreatePointSet(1));
    DistanceMatrixPtr matrix(CreateDistanceMatrix(1));
    const std::function<bool(std::string*)> writers[] = {
        [&](std::string* error) { return WriteGraph(g.get(), fifo.c_str(), error); },
        [&](std::string* error) { return WriteEuclid(points.get(), fifo.c_str(), error); },
        [&](std::string* error) { return WriteMatrix(matrix.get(), fifo.c_str(), error); },
    };
    const char* const ops[] = {"WriteGraph", "WriteEuclid", "WriteMatrix"};
    for (int k = 0; k < 3; ++k) {
        std::string error;
        bool wrote = true;
        EXPECT_LT(SecondsOf([&] { wrote = writers[k](&error); }), 5.0);
        EXPECT_FALSE(wrote);
        EXPECT_EQ(error, std::string(ops[k]) + ": file " + fifo + " can't be opened\n");
    }
}

volatile int g_stop = 0;
extern "C" void RaiseStop(int) { g_stop = 1; }

// Raises g_stop after the given time, as the host's Ctrl-C handler would raise its flag.
class StopAfter {
  public:
    explicit StopAfter(int milliseconds) {
        g_stop = 0;
        struct sigaction action {};
        action.sa_handler = RaiseStop;
        sigaction(SIGALRM, &action, &previous_);
        itimerval timer{};
        timer.it_value.tv_usec = milliseconds * 1000;
        setitimer(ITIMER_REAL, &timer, nullptr);
    }
    ~StopAfter() {
        itimerval timer{};
        setitimer(ITIMER_REAL, &timer, nullptr);
        sigaction(SIGALRM, &previous_, nullptr);
        g_stop = 0;
    }

  private:
    struct sigaction previous_ {};
};

// Standard input as an open pipe that nobody writes: each reader gives up soon after the flag
// rises, with the line it was waiting on, and the next read of the same stream works.
TEST(StandardStreams, WaitingOnStandardInputEndsWhenTheStopFlagRises) {
    const int saved = dup(0);
    ASSERT_GE(saved, 0);
    struct Case {
        bool opened;  // the header and part of a record come before the wait
        const char* line;
    };
    const Case cases[] = {{false, "1"}, {true, "2"}};
    for (const NamedReader& reader : kReaders) {
        for (const Case& c : cases) {
            const std::string delivered = c.opened ? reader.opening : "";
            SCOPED_TRACE(std::string(reader.op) + " after \"" + delivered + "\"");
            int pipe_ends[2];
            ASSERT_EQ(pipe(pipe_ends), 0);
            ASSERT_EQ(dup2(pipe_ends[0], 0), 0);
            close(pipe_ends[0]);
            ASSERT_EQ(write(pipe_ends[1], delivered.data(), delivered.size()),
                      static_cast<ssize_t>(delivered.size()));
            std::string error;
            {
                StopAfter stop(100);
                EXPECT_LT(SecondsOf([&] { error = reader.read("", &g_stop); }), 5.0);
            }
            EXPECT_EQ(error, std::string(reader.op) + ": file , line " + c.line +
                                 ": reading was interrupted\n");
            close(pipe_ends[1]);
        }
    }
    // With the flag down, the next call reads what comes.
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    ASSERT_EQ(dup2(pipe_ends[0], 0), 0);
    close(pipe_ends[0]);
    const std::string graph = "2 1 U\n1 0 0 0\n2 7\n1 0 0 0\n1 7\n";
    ASSERT_EQ(write(pipe_ends[1], graph.data(), graph.size()), static_cast<ssize_t>(graph.size()));
    close(pipe_ends[1]);
    EXPECT_EQ(kReaders[0].read("", &g_stop), "");
    ASSERT_EQ(dup2(saved, 0), 0);
    close(saved);
    std::clearerr(stdin);
}

// A raised flag also ends the reading of a named file, at its first block.
TEST(StandardStreams, RaisedStopFlagEndsReadingANamedFile) {
    const std::string path = Scratch("stopped.u", "2 1 U\n1 0 0 0\n2 7\n1 0 0 0\n1 7\n");
    const volatile int raised = 1;
    for (const NamedReader& reader : kReaders) {
        SCOPED_TRACE(reader.op);
        EXPECT_EQ(reader.read(path.c_str(), &raised), std::string(reader.op) + ": file " + path +
                                                          ", line 1: reading was interrupted\n");
    }
}

}  // namespace
}  // namespace talvisk

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_api.h"
#include "tests/support/scratch_folder.h"
#include "tests/testhost/test_host.h"
#include "tests/testhost/test_interrupt.h"

extern "C" void _mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

namespace {

using testhost::args;
using testhost::call;
using testhost::CallResult;
using testhost::charRow;
using testhost::scalar;
using testsupport::fileContents;

// The worked example: a triangle 1-2-3 with vertex 4 hung on 3, listed as the reader wants it.
const char kPendantTriangle[] =
    "4 4 U\n"
    "2 0 0 0\n3 1\n2 1\n"
    "2 0 0 0\n3 1\n1 1\n"
    "3 0 0 0\n4 1\n2 1\n1 1\n"
    "1 0 0 0\n3 1\n";
const char kPendantOutput[] = "1 2\n2 1\n3 4\n4 3\n";

// Each test runs in a scratch folder of its own, where output.txt lands.
class TalviskGateway : public ::testing::Test {
  protected:
    static void Write(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static CallResult Run(const std::string& name, double length) {
        return call(_mexFunction, 1, args(charRow(name), scalar(length)));
    }

    testsupport::ScratchWorkingFolder folder_{"talvisk_gateway"};
};

TEST_F(TalviskGateway, ReturnsMatesAndWritesOutputFile) {
    Write("g.txt", kPendantTriangle);
    Write("output.txt", "stale text that must go\n1 1\n1 1\n1 1\n1 1\n1 1\n");
    struct Case {
        double length;
        std::vector<double> mates;
    };
    const std::vector<Case> cases = {
        {4, {2, 1, 4, 3}},
        {6, {2, 1, 4, 3, 0, 0}},  // beyond the vertex count: zeros
        {4.9, {2, 1, 4, 3}},      // truncated toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        CallResult r = Run("g.txt", c.length);
        ASSERT_FALSE(r.ended_by_error) << r.error;
        EXPECT_TRUE(r.warnings().empty());
        EXPECT_TRUE(r.clean());
        ASSERT_EQ(r.outputs.size(), 1u);
        EXPECT_EQ(mxGetM(r.outputs[0].get()), c.mates.size());
        EXPECT_EQ(mxGetN(r.outputs[0].get()), 1u);
        EXPECT_EQ(testhost::values(r.outputs[0].get()), c.mates);
        EXPECT_EQ(fileContents("output.txt"), kPendantOutput);
    }
}

// Enough lines to fill the writer's buffer several times, numbers of every length: the file
// must read exactly as the "%d %d\n" lines of the returned mates.
TEST_F(TalviskGateway, LongOutputFileHoldsEveryLine) {
    const int32_t n = 123457;  // a path 1-2-...-n: mates 2, 1, 4, 3, ..., the last one free
    std::string graph = std::to_string(n) + " " + std::to_string(n - 1) + " U\n";
    for (int32_t v = 1; v <= n; ++v) {
        const bool inner = v > 1 && v < n;
        graph += std::to_string(inner ? 2 : 1) + " 0 0 0\n";
        if (v > 1) graph += std::to_string(v - 1) + " 1\n";
        if (v < n) graph += std::to_string(v + 1) + " 1\n";
    }
    Write("path.txt", graph);
    CallResult r = Run("path.txt", n);
    ASSERT_FALSE(r.ended_by_error) << r.error;
    const std::vector<double> mates = testhost::values(r.outputs[0].get());
    ASSERT_EQ(mates.size(), static_cast<size_t>(n));
    std::string expected;
    for (int32_t v = 1; v <= n; ++v) {
        char line[32];
        std::snprintf(line, sizeof line, "%d %d\n", v, static_cast<int>(mates[v - 1]));
        expected += line;
    }
    EXPECT_EQ(mates[0], 2);
    EXPECT_EQ(mates[n - 1], 0);
    EXPECT_EQ(fileContents("output.txt"), expected);
}

TEST_F(TalviskGateway, ShortOutputFillsWhatExistsAndWarns) {
    Write("g.txt", kPendantTriangle);
    for (double length : {2.0, 0.0, -0.5}) {
        SCOPED_TRACE(length);
        CallResult r = Run("g.txt", length);
        ASSERT_FALSE(r.ended_by_error) << r.error;
        const std::vector<double> all = {2, 1, 4, 3};
        const size_t filled = static_cast<size_t>(length > 0 ? length : 0);
        EXPECT_EQ(testhost::values(r.outputs[0].get()),
                  std::vector<double>(all.begin(), all.begin() + filled));
        ASSERT_EQ(r.warnings().size(), 1u);
        EXPECT_NE(r.warnings()[0].find("only the first N mates"), std::string::npos);
        EXPECT_EQ(r.warning_ids(), std::vector<std::string>{"talvisk:shortN"});
        EXPECT_EQ(fileContents("output.txt"), kPendantOutput);
        EXPECT_TRUE(r.clean());
    }
}

// The short-N warning made an error (warning('error', id)) ends the call with the edges, the
// mate table and the name buffer taken: the unwinding releases them (AddressSanitizer sees the
// heap, the test host the name), and output.txt is not written.
TEST_F(TalviskGateway, WarningMadeAnErrorEndsTheCallAndKeepsNothing) {
    Write("g.txt", kPendantTriangle);
    testhost::setWarningAsError("talvisk:shortN");
    CallResult r = Run("g.txt", 2);
    testhost::setWarningAsError("");
    EXPECT_TRUE(r.ended_by_error);
    EXPECT_EQ(r.error_id, "talvisk:shortN");
    EXPECT_EQ(r.callocs, 1u);
    EXPECT_TRUE(r.clean());
    EXPECT_FALSE(std::ifstream("output.txt").good());
}

TEST_F(TalviskGateway, UnmatchedVerticesAndEmptyGraph) {
    // The path 1-2-3 of the gateway's own example, and a graph with no vertices.
    Write("path.txt", "3 2 U\n1 0 0 0\n2 1\n2 0 0 0\n1 1\n3 1\n1 0 0 0\n2 1\n");
    CallResult r = Run("path.txt", 3);
    ASSERT_FALSE(r.ended_by_error) << r.error;
    EXPECT_EQ(testhost::values(r.outputs[0].get()), std::vector<double>({2, 1, 0}));
    EXPECT_EQ(fileContents("output.txt"), "1 2\n2 1\n3 0\n");

    Write("empty.txt", "0 0 U\n");
    r = Run("empty.txt", 3);
    ASSERT_FALSE(r.ended_by_error) << r.error;
    EXPECT_EQ(testhost::values(r.outputs[0].get()), std::vector<double>({0, 0, 0}));
    EXPECT_EQ(fileContents("output.txt"), "");
    EXPECT_TRUE(r.warnings().empty());
    EXPECT_TRUE(r.clean());
}

TEST_F(TalviskGateway, UnreadableFilesEndTheCallWithTheReadersMessage) {
    Write("points.txt", "3 0 E\n1 0 0\n2 1 1\n3 2 2\n");
    Write("point_file.txt", "3 E\n1 0\n2 1\n3 2\n");
    ASSERT_EQ(mkfifo("graph.fifo", 0600), 0);
    struct Case {
        const char* name;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"missing.txt", "ReadGraph: file missing.txt can't be opened"},
        {"points.txt", "ReadGraph: file points.txt does not contain an undirected graph"},
        {"point_file.txt", "ReadGraph: file point_file.txt does not contain an undirected graph"},
        // Without a writer, opening a FIFO would wait for good.
        {"graph.fifo", "ReadGraph: file graph.fifo is not a regular file"},
        {".", "ReadGraph: file . is not a regular file"},
        // A '%' in the name reaches the message as it is.
        {"%s%d.txt", "ReadGraph: file %s%d.txt can't be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallResult r = Run(c.name, 3);
        ASSERT_TRUE(r.ended_by_error);
        EXPECT_EQ(r.error, c.message);
        EXPECT_EQ(r.error_id, "talvisk:readFailed");
        EXPECT_TRUE(r.clean());
    }
    // A malformed file is refused too; the reader's message names the file.
    Write("short.txt", "3 2 U\n1 0 0 0\n2 1\n");
    CallResult r = Run("short.txt", 3);
    ASSERT_TRUE(r.ended_by_error);
    EXPECT_EQ(r.error_id, "talvisk:readFailed");
    EXPECT_NE(r.error.find("short.txt"), std::string::npos) << r.error;
    EXPECT_NE(r.error.back(), '\n');
    EXPECT_TRUE(r.clean());
    // The host keeps serving calls afterwards.
    Write("g.txt", kPendantTriangle);
    r = Run("g.txt", 4);
    ASSERT_FALSE(r.ended_by_error) << r.error;
    EXPECT_EQ(testhost::values(r.outputs[0].get()), std::vector<double>({2, 1, 4, 3}));
}

TEST_F(TalviskGateway, RefusesBadArguments) {
    Write("g.txt", kPendantTriangle);
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::vector<testhost::Array> inputs;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"no inputs", {}, "Two inputs needed: the graph file's name and the length N."});
    cases.push_back({"one input", args(charRow("g.txt")),
                     "Two inputs needed: the graph file's name and the length N."});
    cases.push_back({"negative", args(charRow("g.txt"), scalar(-1)), "N must not be negative."});
    cases.push_back({"NaN", args(charRow("g.txt"), scalar(std::nan(""))), "N must be finite."});
    cases.push_back({"Inf", args(charRow("g.txt"), scalar(inf)), "N must be finite."});
    cases.push_back({"-Inf", args(charRow("g.txt"), scalar(-inf)), "N must be finite."});
    cases.push_back({"huge", args(charRow("g.txt"), scalar(3e9)), "N is too large."});
    cases.push_back(
        {"text", args(charRow("g.txt"), charRow("4")), "N must be a real numeric scalar."});
    cases.push_back({"vector", args(charRow("g.txt"), testhost::row({4, 5})),
                     "N must be a real numeric scalar."});
    cases.push_back(
        {"empty", args(charRow("g.txt"), testhost::empty()), "N must be a real numeric scalar."});
    cases.push_back({"complex", args(charRow("g.txt"), testhost::complexColumn({4}, {1})),
                     "N must be a real numeric scalar."});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CallResult r = call(_mexFunction, 1, c.inputs);
        ASSERT_TRUE(r.ended_by_error);
        EXPECT_EQ(r.error, c.message);
        EXPECT_EQ(r.error_id, r.error[0] == 'N' ? "talvisk:N" : "talvisk:nargin");
        EXPECT_TRUE(r.clean());
    }
    // An integer class N is a number like any other.
    CallResult r = call(_mexFunction, 1,
                        args(charRow("g.txt"), testhost::numeric(mxINT32_CLASS, {1, 1}, {4})));
    ASSERT_FALSE(r.ended_by_error) << r.error;
    EXPECT_EQ(testhost::values(r.outputs[0].get()), std::vector<double>({2, 1, 4, 3}));
}

TEST_F(TalviskGateway, OutputFileThatCannotBeOpenedStillReturnsTheMates) {
    Write("g.txt", kPendantTriangle);
    ASSERT_EQ(mkdir("output.txt", 0700), 0);
    CallResult r = Run("g.txt", 4);
    ASSERT_FALSE(r.ended_by_error) << r.error;
    EXPECT_EQ(testhost::values(r.outputs[0].get()), std::vector<double>({2, 1, 4, 3}));
    ASSERT_EQ(r.warnings().size(), 1u);
    EXPECT_NE(r.warnings()[0].find("output.txt"), std::string::npos);
    EXPECT_EQ(r.warning_ids(), std::vector<std::string>{"talvisk:outputFile"});
    EXPECT_TRUE(r.clean());
}

// A name the host cannot copy leaves the buffer empty: the graph comes from standard input.
TEST_F(TalviskGateway, UncopyableNameWarnsAndReadsStandardInput) {
    Write("stdin.txt", kPendantTriangle);
    ASSERT_NE(std::freopen("stdin.txt", "r", stdin), nullptr);
    CallResult r = call(_mexFunction, 1, args(scalar(7), scalar(4)));
    ASSERT_FALSE(r.ended_by_error) << r.error;
    ASSERT_EQ(r.warnings().size(), 1u);
    EXPECT_EQ(r.warnings()[0], "Not enough space.  String is truncated.");
    EXPECT_EQ(r.warning_ids(), std::vector<std::string>{"talvisk:nameTruncated"});
    EXPECT_EQ(testhost::values(r.outputs[0].get()), std::vector<double>({2, 1, 4, 3}));
    EXPECT_TRUE(r.clean());
    EXPECT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
}

// Ctrl-C pending: the call ends with talvisk:interrupted, output.txt as it was and nothing
// held; with the flag down the next call works.
TEST_F(TalviskGateway, PendingInterruptEndsTheCallAndTheNextCallWorks) {
    Write("g.txt", kPendantTriangle);  // greedy leaves 2 and 4 free: one search must run
    Write("output.txt", "from an earlier call\n");
    struct LowerAtEnd {
        ~LowerAtEnd() { testhost::setInterrupt(false); }
    } lower_at_end;  // a failed assertion must not leave later tests interrupted
    testhost::setInterrupt(true);
    for (int k = 0; k < 2000; ++k) {
        CallResult stopped = Run("g.txt", 4);
        ASSERT_TRUE(stopped.ended_by_error) << "call " << k;
        ASSERT_EQ(stopped.error_id, "talvisk:interrupted") << "call " << k;
        ASSERT_TRUE(stopped.clean()) << "call " << k;
        ASSERT_EQ(stopped.frees, stopped.callocs) << "call " << k;
    }
    testhost::setInterrupt(false);
    EXPECT_EQ(fileContents("output.txt"), "from an earlier call\n");

    CallResult next = Run("g.txt", 4);
    ASSERT_FALSE(next.ended_by_error) << next.error;
    EXPECT_EQ(testhost::values(next.outputs[0].get()), std::vector<double>({2, 1, 4, 3}));
    EXPECT_EQ(fileContents("output.txt"), kPendantOutput);
}

extern "C" void PressCtrlC(int) { testhost::setInterrupt(true); }

// Standard input an open pipe that nobody writes: Ctrl-C ends the call with an error, and
// once the host has taken the interrupt the next call works.
TEST_F(TalviskGateway, CtrlCEndsAWaitOnStandardInput) {
    const int saved = dup(0);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    ASSERT_EQ(dup2(pipe_ends[0], 0), 0);
    struct sigaction press {};
    struct sigaction previous {};
    press.sa_handler = PressCtrlC;
    sigaction(SIGALRM, &press, &previous);
    itimerval timer{};
    timer.it_value.tv_usec = 100000;
    setitimer(ITIMER_REAL, &timer, nullptr);
    CallResult r = Run("", 4);
    sigaction(SIGALRM, &previous, nullptr);
    testhost::setInterrupt(false);
    ASSERT_TRUE(r.ended_by_error);
    EXPECT_EQ(r.error, "ReadGraph: file , line 1: reading was interrupted");
    EXPECT_EQ(r.error_id, "talvisk:interrupted");
    EXPECT_TRUE(r.clean());

    // The same stream, now delivering a graph.
    const std::string graph = kPendantTriangle;
    ASSERT_EQ(write(pipe_ends[1], graph.data(), graph.size()), static_cast<ssize_t>(graph.size()));
    close(pipe_ends[1]);
    r = Run("", 4);
    ASSERT_FALSE(r.ended_by_error) << r.error;
    EXPECT_EQ(testhost::values(r.outputs[0].get()), std::vector<double>({2, 1, 4, 3}));
    ASSERT_EQ(dup2(saved, 0), 0);
    close(saved);
    close(pipe_ends[0]);
    std::clearerr(stdin);
}

TEST_F(TalviskGateway, TenThousandCallsLeaveNothingBehind) {
    Write("g.txt", kPendantTriangle);
    for (int k = 0; k < 10000; ++k) {
        CallResult r = Run(k % 10 == 9 ? "missing.txt" : "g.txt", 4);
        ASSERT_EQ(r.ended_by_error, k % 10 == 9);
        ASSERT_TRUE(r.clean()) << "call " << k;
        ASSERT_EQ(r.frees, r.callocs) << "call " << k;
    }
}

}  // namespace

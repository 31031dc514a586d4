#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cpx/cpx_api.h"
#include "tests/cpx/dense_model.h"

namespace {

using cpxtest::DenseModel;
using cpxtest::Session;

// Everything written to file descriptor 1 while alive.
class StdoutCapture {
  public:
    StdoutCapture() {
        std::fflush(stdout);
        file_ = std::tmpfile();
        saved_ = dup(1);
        dup2(fileno(file_), 1);
    }
    std::string finish() {
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        std::string text;
        std::rewind(file_);
        int c;
        while ((c = std::fgetc(file_)) != EOF) text += static_cast<char>(c);
        std::fclose(file_);
        return text;
    }

  private:
    FILE* file_;
    int saved_;
};

DenseModel searchModel() {
    DenseModel m;
    m.sense = CPX_MAX;
    m.c = {5, 4, 3, 7, 2};
    m.rows = {{2, 3, 1, 4, 1}, {4, 1, 2, 3, 5}, {3, 4, 2, 1, 3}};
    m.rhs = {9.5, 11, 8.5};
    m.ctype = "IIIIC";
    return m;
}

void collect(void* handle, const char* line) {
    static_cast<std::vector<std::string>*>(handle)->push_back(line);
}

TEST(Screen, OffPrintsNothingAnywhereEvenAtTheHighestDisplay) {
    for (int threads : {1, 3}) {
        Session s;
        std::vector<std::string> lines;
        ASSERT_EQ(CPXsetlogfunction(s.env, &lines, collect), 0);
        ASSERT_EQ(CPXsetintparam(s.env, CPX_PARAM_MIPDISPLAY, 5), 0);
        ASSERT_EQ(CPXsetintparam(s.env, CPX_PARAM_THREADS, threads), 0);
        ASSERT_EQ(searchModel().load(s.env, s.lp), 0);
        StdoutCapture capture;
        int status = CPXmipopt(s.env, s.lp);
        std::string out = capture.finish();
        ASSERT_EQ(status, 0);
        EXPECT_EQ(CPXgetstat(s.env, s.lp), 101);
        EXPECT_EQ(out, "") << "threads " << threads;
        EXPECT_TRUE(lines.empty()) << lines.front();
    }
}

TEST(Screen, OnSendsWholeLinesToTheLogFunction) {
    Session s;
    std::vector<std::string> lines;
    ASSERT_EQ(CPXsetlogfunction(s.env, &lines, collect), 0);
    ASSERT_EQ(CPXsetintparam(s.env, CPX_PARAM_SCRIND, 1), 0);
    ASSERT_EQ(searchModel().load(s.env, s.lp), 0);
    ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
    ASSERT_FALSE(lines.empty());
    std::string all;
    for (const std::string& line : lines) {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line per call: " << line;
        all += line;
    }
    EXPECT_NE(all.find("Optimal solution found"), std::string::npos) << all;
    // The layer names the program it runs, not its client.
    EXPECT_NE(all.find("command line - cbc -log "), std::string::npos) << all;
}

TEST(Screen, LpSolverLinesReachTheLogToo) {
    Session s;
    std::vector<std::string> lines;
    ASSERT_EQ(CPXsetlogfunction(s.env, &lines, collect), 0);
    ASSERT_EQ(CPXsetintparam(s.env, CPX_PARAM_SCRIND, 1), 0);
    DenseModel lp = searchModel();
    lp.ctype = "CCCCC";
    ASSERT_EQ(lp.load(s.env, s.lp), 0);
    ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
    std::string all;
    for (const std::string& line : lines) all += line;
    EXPECT_NE(all.find("Optimal objective"), std::string::npos) << all;
}

// CBC's parser refuses integers written as "1e+06" and keeps its own value without a word
// on the log: every integer limit has to arrive as plain digits.
TEST(Screen, IntegerLimitsReachCbcAsTheirValues) {
    Session s;
    std::vector<std::string> lines;
    ASSERT_EQ(CPXsetlogfunction(s.env, &lines, collect), 0);
    ASSERT_EQ(CPXsetintparam(s.env, CPX_PARAM_SCRIND, 1), 0);
    ASSERT_EQ(CPXsetintparam(s.env, CPX_PARAM_NODELIM, 1000000), 0);
    ASSERT_EQ(CPXsetintparam(s.env, CPX_PARAM_ITLIM, 20000000), 0);
    ASSERT_EQ(searchModel().load(s.env, s.lp), 0);
    StdoutCapture capture;
    int status = CPXmipopt(s.env, s.lp);
    std::string out = capture.finish();
    ASSERT_EQ(status, 0);
    std::string all = out;
    for (const std::string& line : lines) all += line;
    EXPECT_EQ(all.find("illegal"), std::string::npos) << all;
    EXPECT_NE(all.find("maxNodes was changed from 2147483647 to 1000000"), std::string::npos)
        << all;
    EXPECT_NE(all.find("maxIterations was changed from 2147483647 to 20000000"), std::string::npos)
        << all;
}

// The solve runs in a worker whose output goes nowhere; the caller's own descriptor 1 stays
// where it was all along, with and without a log function.
TEST(Screen, AQuietSolveLeavesTheCallersStandardOutputInPlace) {
    // No allocation in the watcher: the worker is forked while it runs, and a child must not
    // inherit an allocator lock held by this thread.
    auto where = [] {
        struct stat st {};
        return fstat(1, &st) == 0 ? std::pair<dev_t, ino_t>(st.st_dev, st.st_ino)
                                  : std::pair<dev_t, ino_t>(0, 0);
    };
    for (bool logged : {false, true}) {
        Session s;
        std::vector<std::string> lines;
        if (logged) {
            ASSERT_EQ(CPXsetlogfunction(s.env, &lines, collect), 0);
        }
        ASSERT_EQ(searchModel().load(s.env, s.lp), 0);
        StdoutCapture capture;
        const auto before = where();
        std::atomic<bool> running{true}, watching{false};
        bool moved = false;
        std::thread watcher([&] {
            watching = true;
            while (running && !moved) {
                moved = where() != before;
                std::this_thread::yield();
            }
        });
        // A thread's start allocates in AddressSanitizer's runtime: the fork must not catch
        // it half-way, holding the allocator's lock.
        while (!watching) std::this_thread::yield();
        const int status = CPXmipopt(s.env, s.lp);
        running = false;
        watcher.join();
        std::printf("after the solve\n");
        const std::string out = capture.finish();
        ASSERT_EQ(status, 0);
        EXPECT_FALSE(moved) << "descriptor 1 moved during the solve";
        EXPECT_EQ(out, "after the solve\n");
    }
}

}  // namespace

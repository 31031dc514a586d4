// korvane's two model files when they cannot be written: the run goes on, a warning names the
// file and the system's reason, and nothing that looks like a model is left behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cpx/cpx_api.h"
#include "cpx/fault_injection.h"
#include "milp/solve_milp.h"
#include "tests/solver_run/milp_fixture.h"
#include "tests/solver_run/scratch_run.h"
#include "tests/testhost/test_host.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

namespace {

using solvertest::OwnedProblem;
using testsupport::fileContents;

std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        closedir(d);
    }
    return names;
}

// Writes of more than a few bytes fail as on a full disk (EFBIG instead of ENOSPC), while set.
class FileSizeCap {
  public:
    FileSizeCap() {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit cap = old_;
        cap.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &cap);
    }
    ~FileSizeCap() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, previous_);
    }

  private:
    rlimit old_{};
    sighandler_t previous_;
};

class ModelFiles : public solvertest::ScratchRun {};

TEST_F(ModelFiles, AFailedWriteIsAWarningAndLeavesNoPartialFile) {
    const std::string kOld = "an older model\n";
    struct Case {
        const char* what;
        bool failOptimisation;              // CPXmipopt fails, so out.mps is written too
        std::function<void()> arrange;      // in the scratch folder
        std::vector<std::string> warnings;  // as the sink records them
        std::set<std::string> left;         // the folder's entries afterwards
    };
    const std::string milp = "korvane:modelFile: out_milp.mps could not be written: ";
    const std::string out = "korvane:modelFile: out.mps could not be written: ";
    const Case cases[] = {
        {"written", false, [] {}, {}, {"out_milp.mps"}},
        {"name taken by a folder",
         false,
         [] { mkdir("out_milp.mps", 0755); },
         {milp + "Is a directory"},
         {"out_milp.mps"}},
        {"disk full, an older file kept as it was",
         false,
         [&] { std::ofstream("out_milp.mps") << kOld; },
         {milp + "File too large"},
         {"out_milp.mps"}},
        {"disk full on a failed optimisation",
         true,
         [] {},
         {milp + "File too large", out + "File too large"},
         {}},
        {"both written on a failed optimisation", true, [] {}, {}, {"out_milp.mps", "out.mps"}},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = dir_ + "/case" + std::to_string(k++);
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        c.arrange();
        OwnedProblem o = OwnedProblem::knapsack();
        korvane::MilpProblem& p = o.problem();
        p.save = 1;
        if (c.failOptimisation) cpxInjectFault("CPXmipopt", 1001);
        korvane::StringSink sink;
        int32_t result = 0;
        {
            std::unique_ptr<FileSizeCap> cap;
            if (std::string(c.what).find("disk full") == 0) cap.reset(new FileSizeCap);
            result = korvane::solveMilp(p, sink);
        }
        cpxClearFaults();
        EXPECT_EQ(sink.warnings(), c.warnings);
        EXPECT_EQ(entries(dir), c.left);
        if (c.failOptimisation) {
            EXPECT_EQ(result, 1);
            // The message that says the file is there only when it is.
            EXPECT_EQ(
                sink.text().find("Problem is saved in the file OUT.MPS\n") != std::string::npos,
                c.warnings.empty())
                << sink.text();
            EXPECT_NE(sink.text().find("Failed to optimize MILP.\n"), std::string::npos);
        } else {
            // The run goes on: the optimum comes back whatever became of the file.
            EXPECT_EQ(result, 0);
            EXPECT_EQ(o.status[0], 101);
            EXPECT_EQ(o.objval[0], 13);
            EXPECT_EQ(sink.text(), "");
        }
        if (std::string(c.what) == "written") {
            EXPECT_EQ(fileContents("out_milp.mps").rfind("NAME", 0), 0u);
        }
        if (std::string(c.what).find("older file") != std::string::npos) {
            EXPECT_EQ(fileContents("out_milp.mps"), kOld);
        }
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
}

// Through the entry point the warning reaches the host with its identifier, and the call
// fills its outputs as ever.
TEST_F(ModelFiles, TheHostSeesTheWarningAndTheResults) {
    ASSERT_EQ(mkdir("out_milp.mps", 0755), 0);
    std::vector<testhost::Array> in = testhost::args(
        testhost::scalar(-1), testhost::column({5, 4, 3}),
        testhost::matrix(3, 3, {2, 4, 3, 3, 1, 4, 1, 2, 2}), testhost::column({5, 11, 8}),
        testhost::charColumn("LLL"), testhost::column({0, 0, 0}), testhost::empty(),
        testhost::empty(), testhost::charColumn("III"), testhost::empty(), testhost::empty(),
        testhost::scalar(0), testhost::scalar(1));
    testhost::CallResult r = testhost::call(mexFunction, 5, in);
    ASSERT_FALSE(r.ended_by_error) << r.error << r.console();
    EXPECT_TRUE(r.clean());
    EXPECT_EQ(r.warning_ids(), std::vector<std::string>{"korvane:modelFile"});
    EXPECT_EQ(r.warnings(),
              std::vector<std::string>{"out_milp.mps could not be written: Is a directory"});
    EXPECT_EQ(testhost::values(r.outputs[1].get())[0], 13);
    EXPECT_EQ(testhost::values(r.outputs[3].get())[0], 101);
}

}  // namespace

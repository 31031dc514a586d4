// A solver-run test that runs in a scratch folder of its own (the run writes its model files to
// the current directory) and must leave no environment or problem open.
#ifndef TESTS_SOLVER_RUN_SCRATCH_RUN_H
#define TESTS_SOLVER_RUN_SCRATCH_RUN_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "cpx/cpx_api.h"
#include "cpx/fault_injection.h"

namespace solvertest {

class ScratchRun : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/solver_run_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        cpxClearFaults();
        EXPECT_EQ(CPXopenenvcount(), 0);
        EXPECT_EQ(CPXopenprobcount(), 0);
        EXPECT_EQ(chdir(cwd_), 0);
        EXPECT_EQ(std::system(("rm -rf " + dir_).c_str()), 0);
    }
    std::string dir_;
    char cwd_[PATH_MAX];
};

}  // namespace solvertest

#endif

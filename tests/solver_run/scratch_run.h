// A solver-run test that runs in a scratch folder of its own (the run writes its model files to
// the current directory) and must leave no environment or problem open.
#ifndef TESTS_SOLVER_RUN_SCRATCH_RUN_H
#define TESTS_SOLVER_RUN_SCRATCH_RUN_H

#include <gtest/gtest.h>

#include <string>

#include "cpx/cpx_api.h"
#include "cpx/fault_injection.h"
#include "tests/support/scratch_folder.h"

namespace solvertest {

class ScratchRun : public ::testing::Test {
  protected:
    void TearDown() override {
        cpxClearFaults();
        EXPECT_EQ(CPXopenenvcount(), 0);
        EXPECT_EQ(CPXopenprobcount(), 0);
    }
    const testsupport::ScratchWorkingFolder folder_{"solver_run"};
    const std::string dir_ = folder_.path();
};

}  // namespace solvertest

#endif

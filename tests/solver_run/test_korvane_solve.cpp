// The solver run through korvane's entry point on the in-process host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "cpx/cpx_api.h"
#include "cpx/fault_injection.h"
#include "host/host_api.h"
#include "tests/solver_run/scratch_run.h"
#include "tests/testhost/test_host.h"
#include "tests/testhost/test_interrupt.h"

// The tests hand this entry point to testhost::call, so the plug-in runs inside the test process.
// The C linkage must match the definition, or the program does not link.
extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

namespace {

using testhost::Array;

// max 5a + 4b + 3c over three rows, a, b, c integer: 13 at (2, 0, 1), slacks (0, 1, 0).
std::vector<Array> knapsackInputs(double verbose = 0) {
    // The plug-in reads its arguments by position, so the order of these lines matters; an
    // argument that is not used still takes its place as an empty array.
    std::vector<Array> in;
    in.push_back(testhost::scalar(-1));
    in.push_back(testhost::column({5, 4, 3}));
    // Values go in column by column: {2, 4, 3} is a's column, so row 0 reads 2a + 3b + c. At (2,
    // 0, 1) the rows use 5, 10 and 8 of the 5, 11 and 8 allowed, which leaves the slacks 0, 1 and
    // 0.
    in.push_back(testhost::matrix(3, 3, {2, 4, 3, 3, 1, 4, 1, 2, 2}));
    in.push_back(testhost::column({5, 11, 8}));
    in.push_back(testhost::charColumn("LLL"));
    in.push_back(testhost::column({0, 0, 0}));
    in.push_back(testhost::empty());
    in.push_back(testhost::empty());
    in.push_back(testhost::charColumn("III"));
    in.push_back(testhost::empty());
    in.push_back(testhost::empty());
    in.push_back(testhost::scalar(verbose));
    return in;
}

class KorvaneSolve : public solvertest::ScratchRun {};

// Ctrl-C pending: the call returns normally with an abort status, zeros elsewhere and nothing
// held; with the flag down again the next call solves.
TEST_F(KorvaneSolve, APendingInterruptStopsTheSolveAndTheNextCallWorks) {
    testhost::setInterrupt(true);
    testhost::CallResult stopped = testhost::call(mexFunction, 5, knapsackInputs());
    // Lowered before the first assertion: an ASSERT that fails leaves the test at once, and a flag
    // still up would stop the solves of later tests too.
    testhost::setInterrupt(false);
    ASSERT_FALSE(stopped.ended_by_error) << stopped.error;
    EXPECT_TRUE(stopped.clean());
    const double status = testhost::values(stopped.outputs[3].get())[0];
    EXPECT_TRUE(status == 113 || status == 114) << status;
    for (double v : testhost::values(stopped.outputs[0].get())) EXPECT_EQ(v, 0);
    EXPECT_EQ(testhost::values(stopped.outputs[1].get())[0], 0);

    testhost::CallResult next = testhost::call(mexFunction, 5, knapsackInputs());
    ASSERT_FALSE(next.ended_by_error) << next.error;
    // 101 is the status of a solve that reached the optimum, so the earlier stop left nothing
    // behind that affects this call.
    EXPECT_EQ(testhost::values(next.outputs[3].get())[0], 101);
}

TEST_F(KorvaneSolve, SolvesThroughTheEntryPoint) {
    testhost::CallResult r = testhost::call(mexFunction, 5, knapsackInputs());
    ASSERT_FALSE(r.ended_by_error) << r.error;
    EXPECT_TRUE(r.clean());
    // With verbose at 0 a successful solve prints nothing at all.
    EXPECT_EQ(r.console(), "");
    ASSERT_EQ(r.outputs.size(), 5u);
    std::vector<double> x = testhost::values(r.outputs[0].get());
    // ASSERT, not EXPECT: the reads of x[0] to x[2] below would run past a shorter vector.
    ASSERT_EQ(x.size(), 3u);
    EXPECT_NEAR(x[0], 2, 1e-9);
    EXPECT_NEAR(x[1], 0, 1e-9);
    EXPECT_NEAR(x[2], 1, 1e-9);
    EXPECT_NEAR(testhost::values(r.outputs[1].get())[0], 13, 1e-9);
    EXPECT_EQ(testhost::values(r.outputs[3].get())[0], 101);
    std::vector<double> slack = testhost::values(r.outputs[4].get());
    ASSERT_EQ(slack.size(), 3u);
    // Row 1 uses 4 * 2 + 1 * 0 + 2 * 1 = 10 of its 11, so its slack is 1.
    EXPECT_NEAR(slack[1], 1, 1e-9);
}

// One injected failure and what the caller sees of it: the solver function that fails, the code it
// fails with, the exact console text, whether the call ends in a host error, and which outputs
// hold something other than zeros.
struct GatewayRow {
    const char* operation;
    int code;
    const char* text;
    bool fails;
    bool status, objval, x;
};

// Written outputs show as nonzero values: the knapsack's status, objective and x are.
const GatewayRow kRows[] = {
    {"CPXopenCPLEX", 1001, "Could not open CPLEX environment.\nCPLEX Error  1001: Out of memory.\n",
     true, false, false, false},
    {"CPXcreateprob", 1001, "Failed to create LP.\n", true, false, false, false},
    {"CPXcopylp", 1003, "Failed to copy problem data.\n", true, false, false, false},
    {"CPXcopyctype", 3021, "Failed to copy VARTYPE\n", true, false, false, false},
    {"CPXmipopt", 1001,
     "Error code in MILP: 1001 \nStatus of the solution: 0 \nStatus of the last subproblem: 0 \n"
     "Problem is saved in the file OUT.MPS\nFailed to optimize MILP.\n",
     true, false, false, false},
    {"CPXgetstat", 108, "", false, true, false, false},
    {"CPXgetmipobjval", 1217, "No MILP objective value available.  Exiting...\n", true, true, false,
     false},
    {"CPXgetmipx", 1217, "Failed to get optimal integer x.\n", true, true, true, false},
    {"CPXgetmipslack", 1217, "Failed to get optimal slack values.\n", true, true, true, true},
    {"CPXfreeprob", 1009, "CPXfreeprob failed, error code 1009.\n", false, true, true, true},
};

// An output slot that was left empty is not taken for zeros: values() throws on a null array, so
// the test fails.
bool nonzero(const Array& a) {
    for (double v : testhost::values(a.get()))
        if (v != 0) return true;
    return false;
}

TEST_F(KorvaneSolve, EveryEarlyEndReleasesTheIntakeBeforeTheError) {
    for (const GatewayRow& row : kRows) {
        SCOPED_TRACE(row.operation);
        // One fault per row. It makes the named function fail with the given code while the
        // functions before it work as usual, so the run ends at a known step.
        cpxInjectFault(row.operation, row.code);
        testhost::CallResult r = testhost::call(mexFunction, 5, knapsackInputs());
        // Cleared before the checks, so that an assertion that leaves the loop cannot carry the
        // fault further.
        cpxClearFaults();
        // Every buffer of the intake was given back by the plug-in itself.
        EXPECT_TRUE(r.clean()) << "held " << r.held_at_end;
        // Requests that gave no buffer and frees of null are not counted, so equal counts mean one
        // free for each buffer handed out.
        EXPECT_EQ(r.callocs, r.frees);
        EXPECT_EQ(r.console(), row.text);
        EXPECT_EQ(r.ended_by_error, row.fails);
        if (row.fails) {
            EXPECT_EQ(r.error, "There were errors.");
            ASSERT_FALSE(r.events.empty());
            // The error has to be the last event: the text that explains the failure is printed
            // first, and nothing may follow the error.
            EXPECT_EQ(r.events.back().kind, testhost::EventKind::Error);
        }
        ASSERT_EQ(r.outputs.size(), 5u);
        EXPECT_EQ(nonzero(r.outputs[3]), row.status);
        EXPECT_EQ(nonzero(r.outputs[1]), row.objval);
        EXPECT_EQ(nonzero(r.outputs[0]), row.x);
        if (std::string(row.operation) == "CPXgetstat") {
            // The code injected here comes back as the solution status itself, not as a failure,
            // so the call ends normally and only the status output is filled.
            EXPECT_EQ(testhost::values(r.outputs[3].get())[0], 108);
        }
        EXPECT_EQ(CPXopenenvcount(), 0);
        EXPECT_EQ(CPXopenprobcount(), 0);
    }
}

TEST_F(KorvaneSolve, VerboseRunShowsTheSolverLogOnTheConsole) {
    testhost::CallResult r = testhost::call(mexFunction, 5, knapsackInputs(1));
    ASSERT_FALSE(r.ended_by_error) << r.error;
    std::string text = r.console();
    size_t log = text.find("Optimal solution found");
    size_t status = text.find("\nSolution status = 101\n");
    // Both searches must succeed before the positions are compared: npos is the largest size_t, so
    // a missing status line would pass the order check below.
    ASSERT_NE(log, std::string::npos) << text;
    ASSERT_NE(status, std::string::npos) << text;
    EXPECT_LT(log, status);
    EXPECT_NE(text.find("Column 2:  Value =   1.000000\n"), std::string::npos);
}

}  // namespace

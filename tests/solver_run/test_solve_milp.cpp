/*
 * Runs korvane::solveMilp directly, without the plug-in around it, on small problems whose buffers
 * belong to the test. A test fills in parameters or a start, takes the problem from problem(), may
 * inject a solver fault, and then checks the result code, the text in a StringSink and which
 * output buffers were written. The scratch fixture gives each test its own current folder and
 * checks at the end that no environment or problem is open. A test that makes the close fail
 * therefore has to close the leftover environment itself.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cpx/cpx_api.h"
#include "cpx/fault_injection.h"
#include "milp/solve_milp.h"
#include "tests/solver_run/milp_fixture.h"
#include "tests/solver_run/scratch_run.h"

namespace {

using solvertest::OwnedProblem;

// Looks up a relative path, so it answers for the scratch folder the test works in. A failed stat
// counts as absent, whatever the reason.
bool exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

class SolveMilp : public solvertest::ScratchRun {};

// One bit per output buffer, so that a row can name a set of them: Status | Objval | X is 1 + 2 +
// 4 = 7, and All is the sum of the five bits.
enum Outputs { None = 0, Status = 1, Objval = 2, X = 4, Slack = 8, Iter = 16, All = 31 };

// One injected failure and its expected outcome. The verbose and withStart members steer the run
// to the call that is to fail, since some solver calls are made only in a verbose run or only with
// a start.
struct FailureRow {
    const char* operation;
    int code;
    int verbose;
    bool withStart;
    const char* text;
    int result;
    // The mask of Outputs that must have been written by the time the run ends; the outputs not
    // named must be untouched.
    int outputs;
};

// CPXsetintparam stands here twice. In the verbose run the first such call turns on the screen
// indicator, so the fault hits that; in the quiet run it hits the first integer parameter of the
// problem.
const FailureRow kFailures[] = {
    {"CPXopenCPLEX", 1001, 0, false,
     "Could not open CPLEX environment.\nCPLEX Error  1001: Out of memory.\n", 1, None},
    {"CPXsetintparam", 1015, 1, false, "Failure to turn on screen indicator, error 1015.\n", 1,
     None},
    {"CPXcreateprob", 1001, 0, false, "Failed to create LP.\n", 1, None},
    {"CPXcopylp", 1003, 0, false, "Failed to copy problem data.\n", 1, None},
    {"CPXcopyctype", 3021, 0, false, "Failed to copy VARTYPE\n", 1, None},
    {"CPXcopymipstart", 1201, 0, true, "Failed to set initial solution\n", 1, None},
    {"CPXsetintparam", 1013, 0, false,
     "Failed to set int parameter(s)\nCPLEX Error  1013: Bad parameter number.\n", 1, None},
    {"CPXsetdblparam", 1014, 0, false,
     "Failed to set double parameter(s)\nCPLEX Error  1014: Parameter value too small.\n", 1, None},
    {"CPXmipopt", 1001, 0, false,
     "Error code in MILP: 1001 \nStatus of the solution: 0 \nStatus of the last subproblem: 0 \n"
     "Problem is saved in the file OUT.MPS\nFailed to optimize MILP.\n",
     1, None},
    {"CPXgetmipobjval", 1217, 0, false, "No MILP objective value available.  Exiting...\n", 1,
     Status},
    {"CPXgetmipx", 1217, 0, false, "Failed to get optimal integer x.\n", 1, Status | Objval},
    {"CPXgetmipslack", 1217, 0, false, "Failed to get optimal slack values.\n", 1,
     Status | Objval | X},
    // Failures while cleaning up are printed and change nothing else.
    {"CPXfreeprob", 1009, 0, false, "CPXfreeprob failed, error code 1009.\n", 0, All},
    {"CPXcloseCPLEX", 1002, 0, false,
     "Could not close CPLEX environment.\nCPLEX Error  1002: No environment exists.\n", 0, All},
};

TEST_F(SolveMilp, EveryEarlyEndPrintsItsTextAndWritesOnlyItsOutputs) {
    for (const FailureRow& row : kFailures) {
        SCOPED_TRACE(row.operation);
        OwnedProblem o = OwnedProblem::knapsack();
        // One integer and one double parameter are set in each run, because the parameter calls
        // are made only for rows that exist, and a fault on a call that is not made would not
        // show.
        o.setIntParams({{2017, 5000}});
        o.setDoubleParams({{2009, 1e-6}});
        if (row.withStart) {
            // A start needs both indices and values; with one of them missing CPXcopymipstart is
            // not called and its fault would not fire.
            o.startind = {0};
            o.startval = {1};
        }
        korvane::MilpProblem& p = o.problem();
        p.verbose = row.verbose;
        cpxInjectFault(row.operation, row.code);
        korvane::StringSink sink;
        EXPECT_EQ(korvane::solveMilp(p, sink), row.result);
        if (row.verbose) {
            // rfind with position 0 matches only at the very start. The verbose run is held to its
            // first text and not to whatever may follow it.
            EXPECT_EQ(sink.text().rfind(row.text, 0), 0u) << sink.text();
        } else {
            EXPECT_EQ(sink.text(), row.text);
        }
        // Each comparison works in both directions: a buffer that should be filled must be, and
        // one the run did not reach must still be unwritten.
        EXPECT_EQ(o.written(o.status), (row.outputs & Status) != 0);
        EXPECT_EQ(o.written(o.objval), (row.outputs & Objval) != 0);
        EXPECT_EQ(o.written(o.x), (row.outputs & X) != 0);
        EXPECT_EQ(o.written(o.slack), (row.outputs & Slack) != 0);
        EXPECT_EQ(o.written(o.iter), (row.outputs & Iter) != 0);
        if (row.outputs == All) {
            // Only the failures during cleanup have the full mask, and there the answer must be
            // the right one, not just present.
            EXPECT_EQ(o.status[0], 101);
            EXPECT_NEAR(o.objval[0], 13, 1e-9);
        }
        if (std::string(row.operation) == "CPXcloseCPLEX") {
            // The failed close left the environment open; nothing else can reach it now.
            EXPECT_EQ(cpxCloseAllEnvironments(), 1);
        }
        EXPECT_EQ(CPXopenenvcount(), 0);
        EXPECT_EQ(CPXopenprobcount(), 0);
        // Each row must meet its own fault only; one left over would end the next run at the wrong
        // step.
        cpxClearFaults();
    }
}

// With both faults set, the failed free must not keep the run from trying to close the
// environment, and both messages must come out in that order. The answer was already written, so
// the result stays 0.
TEST_F(SolveMilp, FailedFreeStillClosesAndFailedCloseStillReportsBoth) {
    OwnedProblem o = OwnedProblem::knapsack();
    cpxInjectFault("CPXfreeprob", 1009);
    cpxInjectFault("CPXcloseCPLEX", 1002);
    korvane::StringSink sink;
    EXPECT_EQ(korvane::solveMilp(o.problem(), sink), 0);
    EXPECT_EQ(sink.text(),
              "CPXfreeprob failed, error code 1009.\n"
              "Could not close CPLEX environment.\nCPLEX Error  1002: No environment exists.\n");
    // The injected failure left one environment open. It has to be closed here, or the count check
    // in TearDown fails.
    EXPECT_EQ(cpxCloseAllEnvironments(), 1);
}

TEST_F(SolveMilp, FailedOptimisationWritesOutMpsBesideOutMilpMps) {
    OwnedProblem o = OwnedProblem::knapsack();
    korvane::MilpProblem& p = o.problem();
    // Asks for the model file out_milp.mps; the failed optimisation writes out.mps on its own
    // account, so both must exist side by side.
    p.save = 1;
    cpxInjectFault("CPXmipopt", 1001);
    korvane::StringSink sink;
    EXPECT_EQ(korvane::solveMilp(p, sink), 1);
    EXPECT_TRUE(exists("out_milp.mps"));
    EXPECT_TRUE(exists("out.mps"));
    // The printed message names OUT.MPS in capitals while the file on disk is in lower case. This
    // check relies on a file system that tells the two apart.
    EXPECT_FALSE(exists("OUT.MPS"));
}

TEST_F(SolveMilp, ParameterFailureStopsBeforeLaterRows) {
    OwnedProblem o = OwnedProblem::knapsack();
    // The second row is refused, so the third must not be reached: its 99 is out of range as well
    // and would have left a message of its own.
    o.setIntParams({{2017, 10}, {9999, 1}, {2012, 99}});
    korvane::MilpProblem& p = o.problem();
    p.verbose = 1;
    korvane::StringSink sink;
    EXPECT_EQ(korvane::solveMilp(p, sink), 1);
    // The line for an accepted parameter ends in a space and not a line break, so the failure text
    // follows on the same line. The refused parameter gets no such line.
    EXPECT_EQ(sink.text(),
              "\n CPLEX parameter 2017 is set to the value 10 Failed to set int parameter(s)\n"
              "CPLEX Error  1013: Bad parameter number. No parameter has the number 9999.\n");
    // An out-of-range value is refused the same way, with the range it missed.
    o.setIntParams({{2012, 9}});
    korvane::StringSink sink2;
    EXPECT_EQ(korvane::solveMilp(o.problem(), sink2), 1);
    EXPECT_EQ(sink2.text(),
              "Failed to set int parameter(s)\nCPLEX Error  1015: Parameter value too big. 2012 "
              "(MIP display level) takes 0 to 5, not 9.\n");
    // Integer rows are applied before double rows, so the bad integer row must go or the run would
    // stop there again.
    o.setIntParams({});
    o.setDoubleParams({{2009, 2.0}});
    korvane::StringSink sink3;
    EXPECT_EQ(korvane::solveMilp(o.problem(), sink3), 1);
    EXPECT_EQ(sink3.text(),
              "Failed to set double parameter(s)\nCPLEX Error  1015: Parameter value too big. "
              "2009 (relative MIP gap) takes 0 to 1, not 2.\n");
}

TEST_F(SolveMilp, VerboseLinesByteForByte) {
    OwnedProblem o = OwnedProblem::knapsack();
    // Numbers with fractions are truncated toward zero; int rows before double rows.
    o.setIntParams({{2017.9, 1000.7}, {2012, 1}});
    // Only the parameter number is truncated here, 2009.5 to 2009; the value is kept. The log
    // shows it with one digit: 0.00123 as 1e-03, and 250 as 2e+02, because the tie at 2.5 rounds
    // to the even digit.
    o.setDoubleParams({{2009.5, 0.00123}, {1039, 250}});
    korvane::MilpProblem& p = o.problem();
    p.verbose = 1;
    korvane::StringSink sink;
    ASSERT_EQ(korvane::solveMilp(p, sink), 0);
    const std::string& text = sink.text();
    const std::string head =
        "\n CPLEX parameter 2017 is set to the value 1000 "
        "\n CPLEX parameter 2012 is set to the value 1 "
        "\n CPLEX parameter 2009 is set to the value 1e-03 "
        "\n CPLEX parameter 1039 is set to the value 2e+02 ";
    const std::string tail =
        "\nSolution status = 101\n"
        "Solution value  = 13.000000\n\n"
        "Row 0:  Slack =   0.000000\n"
        "Row 1:  Slack =   1.000000\n"
        "Row 2:  Slack =   0.000000\n"
        "Column 0:  Value =   2.000000\n"
        "Column 1:  Value =   0.000000\n"
        "Column 2:  Value =   1.000000\n";
    // Guards the subtractions below, which are unsigned and would wrap if the text were shorter
    // than its two fixed parts. Being strict, it also demands some solver log between them.
    ASSERT_GT(text.size(), head.size() + tail.size());
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // The solver's own log sits between them.
    std::string log = text.substr(head.size(), text.size() - head.size() - tail.size());
    EXPECT_NE(log.find("Optimal solution found"), std::string::npos) << log;
    EXPECT_EQ(o.status[0], 101);
    EXPECT_EQ(o.x[0], 2);
    EXPECT_EQ(o.slack[1], 1);
    // The iteration count depends on the path the solver takes, so only its sign is checked.
    EXPECT_GE(o.iter[0], 0);
}

// An infeasible model is an answer and not an error: the result is 0 and the status 103 is handed
// out, but there is no solution to put in the other buffers.
TEST_F(SolveMilp, OtherStatusIsSuccessWithOnlyTheStatus) {
    OwnedProblem o = OwnedProblem::infeasible();
    korvane::MilpProblem& p = o.problem();
    p.verbose = 1;
    korvane::StringSink sink;
    EXPECT_EQ(korvane::solveMilp(p, sink), 0);
    EXPECT_EQ(o.status[0], 103);
    EXPECT_FALSE(o.written(o.x) || o.written(o.objval) || o.written(o.slack) || o.written(o.iter));
    const std::string tail = "\nSolution status = 103\n";
    // Keeps the subtraction in the next line from wrapping when the text is shorter than the
    // expected ending.
    ASSERT_GE(sink.text().size(), tail.size());
    EXPECT_EQ(sink.text().substr(sink.text().size() - tail.size()), tail);

    // Quiet: nothing printed at all.
    korvane::StringSink quiet;
    o.problem().verbose = 0;
    EXPECT_EQ(korvane::solveMilp(o.p, quiet), 0);
    EXPECT_EQ(quiet.text(), "");
    EXPECT_EQ(o.status[0], 103);
}

TEST_F(SolveMilp, StartIndicesWithoutValuesMakeNoStartCall) {
    OwnedProblem o = OwnedProblem::knapsack();
    o.startind = {0, 2};
    korvane::MilpProblem& p = o.problem();
    ASSERT_EQ(p.nstart, 2);
    ASSERT_EQ(p.startval, nullptr);
    // The fault serves as a tripwire: had the start been passed on, the run would end with result
    // 1 and the text for a failed start. It stays unused, and TearDown clears it.
    cpxInjectFault("CPXcopymipstart", 1201);
    korvane::StringSink sink;
    EXPECT_EQ(korvane::solveMilp(p, sink), 0);
    EXPECT_EQ(sink.text(), "");
    EXPECT_NEAR(o.objval[0], 13, 1e-9);
}

TEST_F(SolveMilp, PartialStartSolvesToTheOptimum) {
    OwnedProblem o = OwnedProblem::knapsack();
    // Only c is given, with its value at the optimum (2, 0, 1); a and b are left for the solver to
    // find.
    o.startind = {2};
    o.startval = {1};
    korvane::StringSink sink;
    EXPECT_EQ(korvane::solveMilp(o.problem(), sink), 0);
    EXPECT_EQ(o.status[0], 101);
    EXPECT_NEAR(o.objval[0], 13, 1e-9);
}

TEST_F(SolveMilp, QuietRunPrintsNothingToStandardOutput) {
    OwnedProblem o = OwnedProblem::knapsack();
    // The highest display level the solver takes, so a log that slips past the quiet setting has
    // every reason to appear.
    o.setIntParams({{2012, 5}});
    // Text still in the buffer from before must go to the real output, or it would be counted as
    // the solver's.
    std::fflush(stdout);
    FILE* capture = std::tmpfile();
    int saved = dup(1);
    // The descriptor itself is redirected, so output is caught whether it goes through stdio or
    // straight to descriptor 1.
    dup2(fileno(capture), 1);
    korvane::StringSink sink;
    int result = korvane::solveMilp(o.problem(), sink);
    // Flushed while descriptor 1 still leads to the capture file; after the switch back, buffered
    // solver text would miss it.
    std::fflush(stdout);
    // The real output is back before the checks run, so that their failure messages are seen.
    dup2(saved, 1);
    close(saved);
    // The comma expression first moves to the end of the file and then takes the position there,
    // which is the number of bytes captured.
    long size = (std::fseek(capture, 0, SEEK_END), std::ftell(capture));
    std::fclose(capture);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(sink.text(), "");
}

TEST_F(SolveMilp, ThousandsOfRunsLeaveNothingOpen) {
    for (int i = 0; i < 2000; ++i) {
        // Odd rounds reach the optimum and even rounds end with the infeasible status, so both
        // ways through the cleanup are repeated.
        OwnedProblem o = i % 2 ? OwnedProblem::knapsack() : OwnedProblem::infeasible();
        korvane::StringSink sink;
        // ASSERT stops at the first round that goes wrong instead of reporting the same leak for
        // all that follow.
        ASSERT_EQ(korvane::solveMilp(o.problem(), sink), 0);
        ASSERT_EQ(CPXopenenvcount(), 0);
        ASSERT_EQ(CPXopenprobcount(), 0);
    }
}

}  // namespace

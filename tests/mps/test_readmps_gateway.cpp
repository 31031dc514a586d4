// readmps's entry point on the in-process host: argument faults, outputs, and that no call
// leaves anything behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mps/mps_files.h"
#include "tests/testhost/test_host.h"
#include "tests/testhost/test_interrupt.h"

// Runs readmps's entry point through testhost::call, which hands back a CallResult with the
// outputs, the error text and id, the number of arrays created and whether anything was left
// behind. The three tests write the same small model into a scratch directory and pass its path as
// a character row. Refused and interrupted calls must end by error before any array is created,
// while good calls must fill a 1-by-9 cell and, on request, the objective constant. The interrupt
// flag outlives a call, so whoever raises it must lower it before the next one.
extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

namespace {

using testhost::Array;

// X1 stands between the INTORG and INTEND markers and so is integer, while X2 is continuous. The
// RHS entry of 5.0 on the objective row COST is what the gateway returns as the constant, with its
// sign turned: -5.0.
const char* const kModel = R"(NAME          SMALL
ROWS
 N  COST
 E  R1
 L  R2
COLUMNS
    MARKER    'MARKER'     'INTORG'
    X1        COST         1.0   R1           1.0
    MARKER    'MARKER'     'INTEND'
    X2        COST         2.0   R2           3.0
RHS
    RHS       COST         5.0   R1           4.0
    RHS       R2           6.0
RANGES
    RNG       R1          -1.0
ENDATA
)";

TEST(ReadmpsGateway, ArgumentFaultsEndTheCallWithTheirReason) {
    mpstest::ScratchDir dir;
    const std::string file = dir.write("small.mps", kModel);
    // A null message marks the case whose expected text depends on the scratch directory and is
    // put together in the loop.
    struct Case {
        const char* what;
        int nlhs;
        std::vector<Array> inputs;
        const char* message;
        const char* id;
    };
    // An error id, not a path: the cases whose single input is no usable name share it.
    const char* const fileName = "readmps:fileName";
    std::vector<Case> cases;
    cases.push_back(
        {"no input", 1, {}, "one input expected: the model file's name", "readmps:nargin"});
    cases.push_back({"two inputs", 1, testhost::args(testhost::charRow(file), testhost::scalar(1)),
                     "one input expected: the model file's name", "readmps:nargin"});
    // The input is valid here, so the output count alone must cause the refusal.
    cases.push_back({"three outputs", 3, testhost::args(testhost::charRow(file)),
                     "at most two outputs: the argument cell and the objective constant",
                     "readmps:nargout"});
    cases.push_back({"a number", 1, testhost::args(testhost::scalar(1)),
                     "the file name must be a character row", fileName});
    cases.push_back({"a char column", 1, testhost::args(testhost::charColumn("ab")),
                     "the file name must be a character row", fileName});
    cases.push_back({"a char matrix", 1, testhost::args(testhost::charMatrix(2, 2, "abcd")),
                     "the file name must be a character row", fileName});
    cases.push_back({"empty text", 1, testhost::args(testhost::charRow("")),
                     "the file name is empty", fileName});
    // The part before the NUL names the existing model, so a gateway that cut the name there would
    // read the file and succeed instead of failing. The NUL is added as a counted string because
    // appending a literal would stop at it.
    cases.push_back({"embedded NUL", 1,
                     testhost::args(testhost::charRow(file + std::string(1, '\0') + "x")),
                     "the file name contains a NUL character", fileName});
    // A '%' in the name reaches the message as it is.
    cases.push_back({"missing file", 1, testhost::args(testhost::charRow(dir.path() + "/%d.mps")),
                     nullptr, "readmps:readFailed"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testhost::CallResult r = testhost::call(mexFunction, c.nlhs, c.inputs);
        ASSERT_TRUE(r.ended_by_error);
        if (c.message)
            EXPECT_EQ(r.error, c.message);
        else
            EXPECT_EQ(r.error,
                      "cannot open '" + dir.path() + "/%d.mps': No such file or directory");
        EXPECT_EQ(r.error_id, c.id);
        // Checked apart from clean(): an array created and then freed would still count here.
        EXPECT_EQ(r.arrays_created, 0u);
        EXPECT_TRUE(r.clean());
        EXPECT_EQ(r.console(), "");
    }
}

TEST(ReadmpsGateway, ReturnsTheNineArgumentsAndTheConstantWithNothingLeftOver) {
    mpstest::ScratchDir dir;
    const std::string file = dir.write("small.mps", kModel);
    // With nlhs 0 the first output is still expected, as a MEX function may set plhs[0] for a call
    // that assigns nothing.
    for (int nlhs : {0, 1, 2}) {
        SCOPED_TRACE(nlhs);
        testhost::CallResult r =
            testhost::call(mexFunction, nlhs, testhost::args(testhost::charRow(file)));
        // Must stay fatal, since the lines below read outputs[0], which a failed call need not
        // have.
        ASSERT_FALSE(r.ended_by_error) << r.error;
        EXPECT_TRUE(r.clean());
        EXPECT_TRUE(r.events.empty());
        const mxArray* args = r.outputs[0].get();
        ASSERT_TRUE(mxIsCell(args));
        EXPECT_EQ(mxGetM(args), 1u);
        EXPECT_EQ(mxGetN(args), 9u);
        // The second output is looked at only when the caller asked for it.
        if (nlhs == 2) {
            EXPECT_EQ(testhost::values(r.outputs[1].get()), std::vector<double>{-5.0});
        }
    }
    // Many calls in a row hold nothing between them.
    for (int k = 0; k < 300; ++k) {
        // Each round pairs a good read with a failing one on a missing file, so what either path
        // kept would show up in clean(); the fatal checks stop at the first bad round.
        testhost::CallResult r =
            testhost::call(mexFunction, 2, testhost::args(testhost::charRow(file)));
        ASSERT_FALSE(r.ended_by_error) << r.error;
        ASSERT_TRUE(r.clean());
        testhost::CallResult bad =
            testhost::call(mexFunction, 1, testhost::args(testhost::charRow(file + ".no")));
        ASSERT_TRUE(bad.ended_by_error);
        ASSERT_TRUE(bad.clean());
    }
}

// Ctrl-C pending: the call ends with readmps:interrupted and holds nothing; with the flag down
// the next call reads the file.
TEST(ReadmpsGateway, CtrlCEndsTheCallAndTheNextCallWorks) {
    mpstest::ScratchDir dir;
    const std::string file = dir.write("small.mps", kModel);
    struct LowerAtEnd {
        ~LowerAtEnd() { testhost::setInterrupt(false); }
    } lowerAtEnd;  // a failed assertion must not leave later tests interrupted
    // Raised before the call starts, so the outcome does not depend on timing.
    testhost::setInterrupt(true);
    testhost::CallResult stopped =
        testhost::call(mexFunction, 1, testhost::args(testhost::charRow(file)));
    // Lowered here for the second call below; the guard's destructor alone would act only at the
    // end of the test.
    testhost::setInterrupt(false);
    ASSERT_TRUE(stopped.ended_by_error);
    EXPECT_EQ(stopped.error, "'" + file + "': reading was interrupted");
    EXPECT_EQ(stopped.error_id, "readmps:interrupted");
    EXPECT_EQ(stopped.arrays_created, 0u);
    EXPECT_TRUE(stopped.clean());

    testhost::CallResult next =
        testhost::call(mexFunction, 1, testhost::args(testhost::charRow(file)));
    ASSERT_FALSE(next.ended_by_error) << next.error;
    EXPECT_TRUE(next.clean());
}

}  // namespace

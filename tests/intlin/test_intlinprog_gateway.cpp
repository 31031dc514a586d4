// intlinprog's entry point on the in-process host: a fault found with conversions and copies
// alive leaves nothing behind, and a solve hands over its four outputs.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/testhost/test_host.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

namespace {

using namespace testhost;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

Array quiet() { return structure(fields("Display", charRow("off"))); }

TEST(IntlinprogGateway, FaultsEndTheCallWithNothingHeld) {
    struct Case {
        const char* what;
        std::vector<Array> inputs;
        const char* id;
        const char* text;
    };
    std::vector<Case> cases;
    cases.push_back({"too few inputs", args(scalar(1), scalar(1)), "intlinprog:nargin",
                     "intlinprog takes a problem structure, or 4 to 10 arguments: f, intcon, A, "
                     "b, Aeq, beq, lb, ub, x0, options."});
    // A single-class A is copied into a host block, which is alive when its Inf is found.
    cases.push_back(
        {"Inf in a single A",
         args(row({1, 1}), empty(), numeric(mxSINGLE_CLASS, {1, 2}, {1, kInf}), scalar(1)),
         "intlinprog:A", "A(1,2) is Inf."});
    cases.push_back({"NaN in a sparse A",
                     args(row({1, 1}), empty(), sparseFromDense(1, 2, {1, kNaN}), scalar(1)),
                     "intlinprog:A", "A(1,2) is NaN."});
    cases.push_back({"int32 bounds crossed",
                     args(numeric(mxINT32_CLASS, {1, 2}, {1, 1}), empty(), empty(), empty(),
                          empty(), empty(), numeric(mxINT16_CLASS, {1, 2}, {0, 3}), row({1, 1})),
                     "intlinprog:bounds", "lb(2) = 3 is above ub(2) = 1."});
    cases.push_back({"unknown option",
                     args(scalar(1), empty(), empty(), empty(), empty(), empty(), scalar(0),
                          scalar(1), empty(), structure(fields("MaxTme", scalar(1)))),
                     "intlinprog:unknownOption", "Unknown option 'MaxTme'."});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CallResult r = call(mexFunction, 1, c.inputs);
        EXPECT_TRUE(r.ended_by_error);
        EXPECT_EQ(r.error_id, c.id);
        EXPECT_EQ(r.error, c.text);
        EXPECT_EQ(r.frees, r.callocs);
        EXPECT_TRUE(r.clean());
    }
}

// max 5a + 4b + 3c over three rows, all integer: 13 at (2, 0, 1); f given as int32 and A as
// single, so that both are copies.
TEST(IntlinprogGateway, SolveGivesFourOutputsAndKeepsNothing) {
    CallResult r =
        call(mexFunction, 4,
             args(numeric(mxINT32_CLASS, {3, 1}, {-5, -4, -3}), row({1, 2, 3}),
                  numeric(mxSINGLE_CLASS, {3, 3}, {2, 4, 3, 3, 1, 4, 1, 2, 2}), column({5, 11, 8}),
                  empty(), empty(), column({0, 0, 0}), empty(), empty(), quiet()));
    ASSERT_FALSE(r.ended_by_error) << r.error;
    ASSERT_EQ(r.outputs.size(), 4u);
    EXPECT_EQ(values(r.outputs[0].get()), (std::vector<double>{2, 0, 1}));
    EXPECT_NEAR(values(r.outputs[1].get())[0], -13, 1e-9);
    EXPECT_EQ(values(r.outputs[2].get()), std::vector<double>{1});
    EXPECT_TRUE(mxIsStruct(r.outputs[3].get()));
    EXPECT_TRUE(r.clean());
}

}  // namespace

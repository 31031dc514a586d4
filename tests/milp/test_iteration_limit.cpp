// An iteration limit that stops CBC before any solution: CBC ends such a search as if it had
// finished, which once read as a proof that a feasible model was infeasible (found by the
// solver sweep of tests/fuzz).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/testhost/test_host.h"

// Runs three small maximisation models with known optima through the entry point, once with an
// iteration limit of 0 and once with 1. The models are feasible and bounded, so the three statuses
// that deny a finite optimum would be false for them. Other statuses pass, and the objective is
// compared only when the run claims an optimum.
extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

namespace {

using testhost::Array;

TEST(IterationLimit, StopsWithoutClaimingInfeasibility) {
    const double kInf = INFINITY;
    struct Case {
        const char* what;
        double sense;
        std::vector<double> c;
        size_t m;
        std::vector<double> a;  // column-major
        std::vector<double> b;
        std::string ctype;
        std::vector<double> lb, ub, range;
        std::string vartype;
        double optimum;
    };
    // The optima can be checked by hand. In the first model row 2 has b = -5.5 and range 1, so
    // -5.5 <= -5x <= -4.5; x = 1 is the one integer that fits, giving 4 * 1 = 4.
    const Case cases[] = {
        {"two ranged rows, one integer column",
         -1,
         {4},
         2,
         {0, -5},
         {1.5, -5.5},
         "RR",
         {0},
         {2},
         {-1.5, 1},
         "I",
         4},
        {"a continuous and an integer column",
         -1,
         {4, 0},
         3,
         {-6, -2.625, 0, -2.25, 1.75, 0},
         {-16.75, -13, 0},
         "RLL",
         {0.5, -3},
         {kInf, 2},
         {-5.5, 0, 0},
         "CI",
         19.0 + 1.0 / 3},
        {"five columns, two rows",
         -1,
         {0, -1.25, -1, 3, 1.5},
         2,
         {-2, -4, 0, 0, 3, -3, 3, 0, 5, 0},
         {32.5, 7.5},
         "LL",
         {-kInf, 0, 3, -2, 3},
         {kInf, 1, 8, 1, 3},
         {0, 0},
         "CBIII",
         4.5},
    };
    for (const Case& c : cases) {
        for (double limit : {0.0, 1.0}) {
            SCOPED_TRACE(std::string(c.what) + ", iteration limit " + std::to_string(limit));
            // Arguments are positional: the empties and zero scalars hold the places before the
            // options structure, whose "int" field is one row pairing the id 1020 with the limit.
            std::vector<Array> in = testhost::args(
                testhost::scalar(c.sense), testhost::column(c.c),
                testhost::matrix(c.m, c.c.size(), c.a), testhost::column(c.b),
                testhost::charColumn(c.ctype), testhost::column(c.lb), testhost::column(c.ub),
                testhost::column(c.range), testhost::charColumn(c.vartype), testhost::empty(),
                testhost::empty(), testhost::scalar(0), testhost::scalar(0),
                testhost::structure(
                    testhost::fields("int", testhost::matrix(1, 2, {1020, limit}))));
            testhost::CallResult r = testhost::call(mexFunction, 5, in);
            ASSERT_FALSE(r.ended_by_error) << r.error << r.console();
            const double status = testhost::values(r.outputs[3].get())[0];
            const double objval = testhost::values(r.outputs[1].get())[0];
            EXPECT_NE(status, 103);  // infeasible
            EXPECT_NE(status, 118);  // unbounded
            EXPECT_NE(status, 119);  // infeasible or unbounded
            // A search cut short may hold a worse solution or none, so objval must match only
            // under 101 or 102.
            if (status == 101 || status == 102) {
                EXPECT_NEAR(objval, c.optimum, 1e-6);
            }
        }
    }
}

}  // namespace

// The check of a point against the model as given: a row's tolerance grows with its largest
// term, and the first row out of it is the one named.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cpx/solution_check.h"

namespace {

// 1e6 x1 - 1e6 x2 <= 0 (terms of 1e6: a tolerance of 1 at 1e-6) and x1 + x2 <= 3.
cpx::ModelData twoRows() {
    cpx::ModelData d;
    d.ncols = 2;
    d.nrows = 2;
    d.cost = {0, 0};
    d.lb = {0, 0};
    d.ub = {INFINITY, INFINITY};
    d.sense = {'L', 'L'};
    d.rhs = {0, 3};
    d.rngval = {0, 0};
    d.rowLower = {-INFINITY, -INFINITY};
    d.rowUpper = {0, 3};
    d.colStart = {0, 2, 4};
    d.rowIndex = {0, 1, 0, 1};
    d.value = {1e6, 1, -1e6, 1};
    return d;
}

TEST(SolutionCheck, ARowsToleranceGrowsWithItsLargestTerm) {
    const cpx::ModelData d = twoRows();
    struct Case {
        const char* what;
        std::vector<double> x;
        std::string fault;  // its start; empty: none
    } cases[] = {
        {"within the first row's tolerance at its terms, not at 1", {1, 1 - 1e-7}, ""},
        {"beyond it", {1, 1 - 2e-6}, "row 1: a*x = "},
        {"the first row in doubt but within, the second out", {2, 2 - 1e-7}, "row 2: a*x = "},
        {"both rows within", {1, 1}, ""},
    };
    for (const Case& c : cases) {
        const std::vector<double> activity = cpx::rowActivities(d, c.x);
        const std::string fault = cpx::pointFault(d, c.x, activity, 1e-6, 1e-5);
        EXPECT_EQ(fault.substr(0, std::string(c.fault).size()), c.fault) << c.what << ": " << fault;
        EXPECT_EQ(fault.empty(), std::string(c.fault).empty()) << c.what << ": " << fault;
    }
}

}  // namespace

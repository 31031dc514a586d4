// Model files read into korvane's arguments and solved through korvane's entry point on the
// in-process host: the MIPLIB models to their published objectives, and a small model whose
// optimum hangs on every row range, the integer default bound and the objective sense.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mps/mps_model.h"
#include "tests/mps/mps_files.h"
#include "tests/testhost/test_host.h"

// Turns model files into the entry point's arguments, solves them in process and checks what comes
// back. A file is read into an MpsModel, korvaneInputs lays that out as host arrays, and solve
// makes the call and copies out the solution, objective and status. One test builds its own small
// model text in both senses; the other runs once for every model listed in optimal.csv and also
// recomputes bounds, integrality and rows from the returned x.
extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

namespace {

using mpstest::korvaneRowBounds;

// The order is the entry point's positional order. The matrix goes over in compressed column form,
// so colStart, with its ncols + 1 offsets, and rowIndex are only converted to the host's index
// type.
std::vector<testhost::Array> korvaneInputs(const mps::MpsModel& m) {
    std::vector<mwIndex> jc(m.colStart.begin(), m.colStart.end());
    std::vector<mwIndex> ir(m.rowIndex.begin(), m.rowIndex.end());
    return testhost::args(testhost::scalar(m.sense), testhost::column(m.c),
                          testhost::sparse(static_cast<size_t>(m.nrows),
                                           static_cast<size_t>(m.ncols), jc, ir, m.value),
                          testhost::column(m.b), testhost::charColumn(m.ctype),
                          testhost::column(m.lb), testhost::column(m.ub),
                          testhost::column(m.rangevar), testhost::charColumn(m.vartype));
}

struct Solved {
    testhost::CallResult call;
    std::vector<double> x;
    double objval = 0, status = 0;
};

// The outputs are read only after a call that returned normally. After an error x stays empty and
// objval and status stay 0, so callers must check ended_by_error first.
Solved solve(const mps::MpsModel& m) {
    Solved s;
    s.call = testhost::call(mexFunction, 5, korvaneInputs(m));
    if (!s.call.ended_by_error) {
        s.x = testhost::values(s.call.outputs[0].get());
        s.objval = testhost::values(s.call.outputs[1].get())[0];
        s.status = testhost::values(s.call.outputs[3].get())[0];
    }
    return s;
}

// x keeps the bounds, the integrality and the rows of m, each to a tolerance of its scale.
void expectFeasible(const mps::MpsModel& m, const std::vector<double>& x) {
    ASSERT_EQ(x.size(), static_cast<size_t>(m.ncols));
    // Activity sums a row's terms, while scale sums their absolute values on top of 1. Large terms
    // that cancel thus get a wider tolerance: 1000 - 1000 has activity 0 but scale 2001, which
    // allows about 0.002.
    std::vector<double> activity(m.nrows, 0.0), scale(m.nrows, 1.0);
    for (size_t j = 0; j < x.size(); ++j) {
        // An infinite bound passes by itself, since the tolerance grows with it and -inf - inf is
        // still -inf.
        EXPECT_GE(x[j], m.lb[j] - 1e-6 * std::max(1.0, std::fabs(m.lb[j]))) << "column " << j;
        EXPECT_LE(x[j], m.ub[j] + 1e-6 * std::max(1.0, std::fabs(m.ub[j]))) << "column " << j;
        if (m.vartype[j] != 'C') {
            EXPECT_NEAR(x[j], std::round(x[j]), 1e-5) << "integer column " << j;
        }
        for (int64_t k = m.colStart[j]; k < m.colStart[j + 1]; ++k) {
            activity[m.rowIndex[k]] += m.value[k] * x[j];
            scale[m.rowIndex[k]] += std::fabs(m.value[k] * x[j]);
        }
    }
    for (size_t i = 0; i < activity.size(); ++i) {
        auto bounds = korvaneRowBounds(m, i);
        EXPECT_GE(activity[i], bounds.first - 1e-6 * scale[i]) << "row " << i;
        EXPECT_LE(activity[i], bounds.second + 1e-6 * scale[i]) << "row " << i;
    }
}

// Minimise x1 - x2 + x3 - x4 - x5 over one ranged row each: the optimum takes the lower
// end of E with R < 0 and of L with R, the upper end of E with R > 0 and of G with R < 0,
// and the integer column without bounds at its default upper bound 1.
std::string rangedModel(bool maximise) {
    const char* sign = maximise ? "-" : " ";
    std::string text = "NAME          RANGED\n";
    if (maximise) text += "OBJSENSE\n    MAX\n";
    text += "ROWS\n N  COST\n E  ENEG\n E  EPOS\n L  LRNG\n G  GRNG\n L  CAP\nCOLUMNS\n";
    text += std::string("    X1        COST        ") + sign + "1.0   ENEG         1.0\n";
    text += std::string("    X2        COST        ") + (maximise ? " " : "-") +
            "1.0   EPOS         1.0\n";
    text += std::string("    X3        COST        ") + sign + "1.0   LRNG         1.0\n";
    text += std::string("    X4        COST        ") + (maximise ? " " : "-") +
            "1.0   GRNG         1.0\n";
    text += "    MARKER    'MARKER'     'INTORG'\n";
    text += std::string("    X5        COST        ") + (maximise ? " " : "-") +
            "1.0   CAP          1.0\n";
    text += "    MARKER    'MARKER'     'INTEND'\n";
    // The ranges give ENEG [1, 4], EPOS [4, 7], LRNG [6, 8] and GRNG [2, 7]. CAP's 50 lies far
    // above X5's default bound on purpose: were that bound lost, X5 would rise to 50 and the
    // objective would show it.
    text +=
        "RHS\n    RHS       COST        10.0   ENEG         4.0\n"
        "    RHS       EPOS         4.0   LRNG         8.0\n"
        "    RHS       GRNG         2.0   CAP         50.0\n"
        "RANGES\n    RNG       ENEG        -3.0   EPOS         3.0\n"
        "    RNG       LRNG         2.0   GRNG        -5.0\nENDATA\n";
    return text;
}

TEST(KorvaneFromMps, RangesIntegerDefaultsAndSenseReachTheSolver) {
    mpstest::ScratchDir dir;
    for (bool maximise : {false, true}) {
        SCOPED_TRACE(maximise ? "maximise" : "minimise");
        mps::MpsModel m;
        std::string error;
        ASSERT_TRUE(mps::readMpsModel(dir.write("ranged.mps", rangedModel(maximise)), m, error))
            << error;
        Solved s = solve(m);
        ASSERT_FALSE(s.call.ended_by_error) << s.call.error;
        EXPECT_TRUE(s.call.clean());
        EXPECT_EQ(s.status, 101);
        // The terms are the costs times x = (1, 7, 6, 7, 1), which sum to -8, or 8 when
        // maximising. The constant is not part of this objective.
        const double best = 1 - 7 + 6 - 7 - 1;
        EXPECT_NEAR(s.objval, maximise ? -best : best, 1e-9);
        const std::vector<double> expected = {1, 7, 6, 7, 1};
        for (size_t j = 0; j < expected.size(); ++j) EXPECT_NEAR(s.x[j], expected[j], 1e-9);
        // The right-hand side of 10 on the COST row is read as a constant of -10, in both senses.
        EXPECT_EQ(m.objectiveConstant, -10.0);
    }
}

struct Published {
    std::string name;
    double objective;
};

// Skips the header line, takes the name from the first column and the objective from the fifth:
// the loop overwrites field four times and keeps the last. A value that is not a number makes stod
// throw.
std::vector<Published> publishedModels() {
    std::vector<Published> out;
    std::ifstream csv(std::string(MIPLIB_DIR) + "/optimal.csv");
    std::string line;
    std::getline(csv, line);
    while (std::getline(csv, line)) {
        if (line.empty()) continue;
        std::stringstream s(line);
        Published p;
        std::string field;
        std::getline(s, p.name, ',');
        for (int k = 0; k < 4; ++k) std::getline(s, field, ',');
        p.objective = std::stod(field);
        out.push_back(p);
    }
    return out;
}

class MiplibThroughKorvane : public testing::TestWithParam<std::string> {};

TEST_P(MiplibThroughKorvane, ReachesThePublishedObjective) {
    // The test parameter is only a name, so the table is read again to find its objective.
    const std::vector<Published> all = publishedModels();
    auto it = std::find_if(all.begin(), all.end(),
                           [&](const Published& p) { return p.name == GetParam(); });
    ASSERT_NE(it, all.end()) << "not in optimal.csv";
    mps::MpsModel m;
    std::string error;
    ASSERT_TRUE(mps::readMpsModel(std::string(MIPLIB_DIR) + "/" + it->name + ".mps.gz", m, error))
        << error;

    const auto started = std::chrono::steady_clock::now();
    Solved s = solve(m);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    RecordProperty("solve_seconds", std::to_string(seconds));
    std::printf("%s: solved in %.2f s\n", it->name.c_str(), seconds);

    ASSERT_FALSE(s.call.ended_by_error) << s.call.error;
    EXPECT_TRUE(s.call.clean());
    // Both statuses count as solved, since the search may stop within its gap tolerance; the
    // objective check below then decides whether that was close enough.
    EXPECT_TRUE(s.status == 101 || s.status == 102) << "status " << s.status;
    // Published values are rounded; enigma's is 0, hence the floor of 1 on the scale.
    EXPECT_NEAR(s.objval, it->objective, 1e-5 * std::max(1.0, std::fabs(it->objective)));
    expectFeasible(m, s.x);
}

std::vector<std::string> modelNames() {
    std::vector<std::string> names;
    for (const Published& p : publishedModels()) names.push_back(p.name);
    return names;
}

// The list is read when the tests are registered, before any of them runs. Names become test name
// suffixes, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Miplib, MiplibThroughKorvane, testing::ValuesIn(modelNames()),
                         [](const testing::TestParamInfo<std::string>& model) {
                             return model.param;
                         });

}  // namespace

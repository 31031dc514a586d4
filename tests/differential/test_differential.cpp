// korvane against an exact oracle on seeded random MILPs: the default options, presolve off,
// and badly scaled data. Every failing model is printed as a korvane call for Octave.
//
// Long runs: differential_tests --count N [--seed S] [--first K] [--variant default|
// presolve-off|scaled] [--show K] [--timeout SECONDS] prints the summary and the first K
// failing models, and exits nonzero when any model fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/differential/differential.h"
#include "tests/support/scratch_folder.h"

namespace {

using differential::Milp;
using differential::Outcome;
using differential::Variant;

constexpr double kInf = std::numeric_limits<double>::infinity();

#if defined(__SANITIZE_ADDRESS__)
#define DIFFERENTIAL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DIFFERENTIAL_SANITIZED 1
#endif
#endif

// CI sizes: each test well under a minute. Under the sanitizers every solve costs a fork of a
// sanitized process (about 60 ms, against 8 ms), hence fewer models there.
constexpr uint64_t kSeed = 20240611;
#ifdef DIFFERENTIAL_SANITIZED
constexpr uint64_t kDefaultModels = 400;
constexpr uint64_t kPresolveOffModels = 200;
constexpr uint64_t kScaledModels = 100;
#else
constexpr uint64_t kDefaultModels = 3000;
constexpr uint64_t kPresolveOffModels = 1000;
constexpr uint64_t kScaledModels = 300;
#endif
constexpr size_t kShown = 20;
constexpr int kSecondsPerModel = 60;

void print(const differential::RunResult& r, const std::string& title) {
    std::printf("%s", r.summary.table(title).c_str());
    for (const differential::Failure& f : r.failures) std::printf("%s", f.report.c_str());
    if (r.summary.failing > static_cast<long>(r.failures.size())) {
        std::printf("%% ... and %ld more failing models\n",
                    r.summary.failing - static_cast<long>(r.failures.size()));
    }
    std::fflush(stdout);
}

// A dense model with every row and column given.
Milp model(int sense, std::vector<double> c, int rows, std::vector<double> aColMajor,
           std::vector<double> b, std::string rowType, std::vector<double> lb,
           std::vector<double> ub, std::vector<double> range, std::string colType) {
    Milp m;
    m.sense = sense;
    m.ncols = static_cast<int>(c.size());
    m.nrows = rows;
    m.cost = std::move(c);
    m.a = std::move(aColMajor);
    m.rhs = std::move(b);
    m.rowType = std::move(rowType);
    m.lb = std::move(lb);
    m.ub = std::move(ub);
    m.range = range.empty() ? std::vector<double>(rows, 0.0) : std::move(range);
    m.colType = std::move(colType);
    return m;
}

struct Known {
    const char* name;
    Milp model;
    Outcome outcome;
    double objective;
};

// Badly scaled models whose optima are known by hand.
std::vector<Known> badlyScaledModels() {
    return {
        {"cost 1e16 beside 4",
         model(-1, {1e16, 4}, 2, {6, 1, 4, 2}, {24, 6}, "LL", {0, 0}, {10, 10}, {}, "CC"),
         Outcome::Optimal, 4e16},
        {"coefficient and rhs 1e10",
         model(-1, {1, 1}, 2, {1e10, 1, 1, 1}, {1e10, 5}, "LL", {0, 0}, {10, 10}, {}, "II"),
         Outcome::Optimal, 5},
        // x1 = 1 costs the whole of the first row: 1e10 + 3 x2 <= 1e10 + 6 leaves x2 <= 2.
        {"1e10 row, integers",
         model(-1, {1e16, 1}, 2, {1e10, 0, 3, 1}, {1e10 + 6, 4}, "LL", {0, 0}, {1, 10}, {}, "BI"),
         Outcome::Optimal, 1e16 + 2},
        {"1e10 equality, continuous",
         model(1, {1, 1e16}, 1, {1e10, 1e10}, {3e10}, "E", {0, 0}, {kInf, kInf}, {}, "CC"),
         Outcome::Optimal, 3},
        // The range puts the row's activity in [2e10, 5e10]; 2e10 x1 + 1e10 x2 at x = (1, 0).
        {"1e10 ranged row",
         model(1, {1, 1}, 1, {2e10, 1e10}, {5e10}, "R", {0, 0}, {5, 5}, {-3e10}, "II"),
         Outcome::Optimal, 1},
        {"1e10 row, infeasible",
         model(1, {1e16, 1}, 2, {1e10, 1, 1e10, 1}, {3.5e10, 3}, "GL", {0, 0}, {10, 10}, {}, "II"),
         Outcome::Infeasible, 0},
    };
}

// The oracle itself, on models with a known outcome: both senses, every row type, integer and
// continuous columns, B bounds, an infeasible and an unbounded model.
TEST(KorvaneDifferential, OracleKnowsSmallModels) {
    std::vector<Known> cases = {
        // R rows with b = 2: range 3 covers [2, 5], range -3 covers [-1, 2], range 0 is b.
        {"R positive, min", model(1, {1}, 1, {1}, {2}, "R", {-kInf}, {kInf}, {3}, "C"),
         Outcome::Optimal, 2},
        {"R positive, max", model(-1, {1}, 1, {1}, {2}, "R", {-kInf}, {kInf}, {3}, "C"),
         Outcome::Optimal, 5},
        {"integer column without bounds",
         model(1, {1}, 1, {1}, {2}, "R", {-kInf}, {kInf}, {-3}, "I"), Outcome::Unknown,
         0},  // not for an oracle that enumerates
        {"R negative, max", model(-1, {1}, 1, {1}, {2}, "R", {-10}, {10}, {-3}, "I"),
         Outcome::Optimal, 2},
        {"R negative, min integer", model(1, {1}, 1, {2}, {2}, "R", {-10}, {10}, {-3}, "I"),
         Outcome::Optimal, 0},
        {"R zero", model(-1, {1}, 1, {1}, {2.5}, "R", {-kInf}, {kInf}, {0}, "C"), Outcome::Optimal,
         2.5},
        // 2x + y <= 4, x + 3y <= 5 meet at (7/5, 6/5).
        {"fractional LP vertex",
         model(1, {-1, -1}, 2, {2, 1, 1, 3}, {4, 5}, "LL", {0, 0}, {kInf, kInf}, {}, "CC"),
         Outcome::Optimal, -2.6},
        {"integer and continuous",
         model(-1, {1, 1}, 1, {1, 2}, {3.5}, "L", {0, 0}, {3, kInf}, {}, "IC"), Outcome::Optimal,
         3.25},
        {"B within [0, 1]", model(-1, {1, -1}, 1, {1, 1}, {3}, "G", {-3, -3}, {5, 5}, {}, "BB"),
         Outcome::Infeasible, 0},
        {"B bounds met with [0, 1]",
         model(-1, {1, 1}, 1, {1, 1}, {10}, "L", {-3, 0.5}, {5, 1}, {}, "BB"), Outcome::Optimal, 2},
        {"E rows, integers",
         model(1, {1, 1}, 2, {1, 1, 1, -1}, {3, 2}, "EE", {-5, -5}, {5, 5}, {}, "II"),
         Outcome::Infeasible, 0},  // x + y = 3 and x - y = 2 need x = 2.5
        {"G row, min", model(1, {2, 3}, 1, {1, 1}, {3}, "G", {0, 0}, {5, 5}, {}, "IC"),
         Outcome::Optimal, 6},
        {"unbounded after a fixed integer",
         model(-1, {0, 1}, 2, {1, -1, 0, 1}, {1, 0}, "EG", {0, 0}, {1, kInf}, {}, "BC"),
         Outcome::Unbounded, 0},
        {"crossed continuous bounds", model(1, {1}, 1, {1}, {0}, "G", {2}, {1}, {}, "C"),
         Outcome::Infeasible, 0},
        {"integer domain without an integer",
         model(1, {1}, 1, {1}, {0}, "G", {0.25}, {0.75}, {}, "I"), Outcome::Infeasible, 0},
    };
    for (Known& k : badlyScaledModels()) cases.push_back(std::move(k));
    for (const Known& k : cases) {
        SCOPED_TRACE(k.name);
        const differential::Truth t = differential::solveExactly(k.model);
        EXPECT_EQ(t.outcome, k.outcome) << differential::outcomeName(t.outcome) << " " << t.failure;
        if (k.outcome == Outcome::Optimal) {
            EXPECT_NEAR(t.objective, k.objective, 1e-12 * std::fabs(k.objective));
        }
    }
}

// Models of a seed are the same on every run, and a varied lot.
TEST(KorvaneDifferential, GeneratorIsSeededAndVaried) {
    EXPECT_EQ(differential::korvaneCall(differential::randomMilp(kSeed, 7), {}),
              differential::korvaneCall(differential::randomMilp(kSeed, 7), {}));
    EXPECT_NE(differential::korvaneCall(differential::randomMilp(kSeed, 7), {}),
              differential::korvaneCall(differential::randomMilp(kSeed, 8), {}));
    int outcomes[4] = {}, rowTypes[4] = {}, ranges[3] = {}, colTypes[3] = {}, senses[2] = {};
    int sparse = 0, omitted = 0, free = 0;
    for (uint64_t k = 0; k < 2000; ++k) {
        const Milp m = differential::randomMilp(kSeed, k);
        ++outcomes[static_cast<int>(differential::solveExactly(m).outcome)];
        ++senses[m.sense == 1];
        sparse += m.sparseA;
        omitted += m.omitRowType || m.omitLb || m.omitUb || m.omitRange;
        for (int i = 0; i < m.nrows; ++i) {
            ++rowTypes[std::string("ELGR").find(m.rowType[i])];
            if (m.rowType[i] == 'R') ++ranges[m.range[i] > 0 ? 0 : m.range[i] < 0 ? 1 : 2];
        }
        for (int j = 0; j < m.ncols; ++j) {
            ++colTypes[std::string("CBI").find(m.colType[j])];
            free += m.colType[j] == 'C' && std::isinf(m.lb[j]) && std::isinf(m.ub[j]);
        }
    }
    EXPECT_EQ(outcomes[static_cast<int>(Outcome::Unknown)], 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_GT(outcomes[k], 100) << differential::outcomeName(Outcome(k));
    for (int n : rowTypes) EXPECT_GT(n, 200);
    for (int n : ranges) EXPECT_GT(n, 50);
    for (int n : colTypes) EXPECT_GT(n, 200);
    for (int n : senses) EXPECT_GT(n, 500);
    EXPECT_GT(sparse, 200);
    EXPECT_GT(omitted, 50);
    EXPECT_GT(free, 100);
}

TEST(KorvaneDifferential, DefaultOptions) {
    const differential::RunResult r = differential::runModels(
        Variant::Default, kSeed, 0, kDefaultModels, kShown, kSecondsPerModel);
    print(r, "korvane, default options");
    EXPECT_EQ(r.summary.failing, 0);
}

// OPTIONS.int = [1030 0]; a model on which the solver ends the process counts as a crash.
TEST(KorvaneDifferential, PresolveOff) {
    const differential::RunResult r = differential::runModels(
        Variant::PresolveOff, kSeed, 0, kPresolveOffModels, kShown, kSecondsPerModel);
    print(r, "korvane, presolve off");
    EXPECT_EQ(r.summary.failing, 0);
}

TEST(KorvaneDifferential, BadlyScaled) {
    std::vector<Milp> models;
    for (const Known& k : badlyScaledModels()) models.push_back(k.model);
    const differential::RunResult handMade =
        differential::runGivenModels(models, Variant::Scaled, models.size(), kSecondsPerModel);
    print(handMade, "korvane, badly scaled hand-made models");
    EXPECT_EQ(handMade.summary.failing, 0);

    const differential::RunResult random =
        differential::runModels(Variant::Scaled, kSeed, 0, kScaledModels, kShown, kSecondsPerModel);
    print(random, "korvane, badly scaled random models");
    EXPECT_EQ(random.summary.failing, 0);
}

bool takeOption(int& k, int argc, char** argv, const char* name, std::string& value) {
    if (std::strcmp(argv[k], name) != 0 || k + 1 >= argc) return false;
    value = argv[++k];
    return true;
}

int longRun(int argc, char** argv) {
    uint64_t count = 100000, seed = 1, first = 0;
    size_t shown = kShown;
    int timeout = kSecondsPerModel;
    Variant variant = Variant::Default;
    for (int k = 1; k < argc; ++k) {
        std::string v;
        if (takeOption(k, argc, argv, "--count", v)) {
            count = std::stoull(v);
        } else if (takeOption(k, argc, argv, "--seed", v)) {
            seed = std::stoull(v);
        } else if (takeOption(k, argc, argv, "--first", v)) {
            first = std::stoull(v);
        } else if (takeOption(k, argc, argv, "--show", v)) {
            shown = std::stoul(v);
        } else if (takeOption(k, argc, argv, "--timeout", v)) {
            timeout = std::stoi(v);
        } else if (takeOption(k, argc, argv, "--variant", v)) {
            if (!differential::parseVariant(v, variant)) {
                std::fprintf(stderr, "unknown variant %s (default, presolve-off, scaled)\n",
                             v.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[k]);
            return 2;
        }
    }
    const differential::RunResult r =
        differential::runModels(variant, seed, first, count, shown, timeout);
    print(r, "korvane, " + std::string(differential::variantName(variant)) + ", seed " +
                 std::to_string(seed) + ", models " + std::to_string(first) + " to " +
                 std::to_string(first + count - 1));
    return r.summary.failing == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // korvane writes its model files to the current folder, so every run gets one of its own.
    testsupport::ScratchWorkingFolder scratch("korvane_differential");
    if (argc > 1) return longRun(argc, argv);
    return RUN_ALL_TESTS();
}

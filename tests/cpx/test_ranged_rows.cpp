#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cpx/ranged_rows.h"
#include "tests/cpx/dense_model.h"

namespace {

using cpxtest::kInf;

// rows[i] holds row i's entries (two columns when there are no rows), lower[i] and upper[i]
// its ends, sense[i] its sense.
cpx::ModelData fromRows(const std::vector<std::vector<double>>& rows,
                        const std::vector<double>& lower, const std::vector<double>& upper,
                        const std::string& sense) {
    cpx::ModelData d;
    d.ncols = rows.empty() ? 2 : static_cast<int>(rows[0].size());
    d.nrows = static_cast<int>(rows.size());
    d.cost.assign(d.ncols, 1);
    d.lb.assign(d.ncols, 0);
    d.ub.assign(d.ncols, kInf);
    d.rowLower = lower;
    d.rowUpper = upper;
    for (int i = 0; i < d.nrows; ++i) {
        d.sense.push_back(sense[i]);
        d.rhs.push_back(lower[i] > -kInf ? lower[i] : upper[i]);
        d.rngval.push_back(sense[i] == 'R' ? upper[i] - lower[i] : 0);
    }
    d.colStart = {0};
    for (int j = 0; j < d.ncols; ++j) {
        for (int i = 0; i < d.nrows; ++i) {
            if (rows[i][j] == 0) continue;
            d.rowIndex.push_back(i);
            d.value.push_back(rows[i][j]);
        }
        d.colStart.push_back(static_cast<int>(d.rowIndex.size()));
    }
    return d;
}

TEST(RangedRows, EachRangedRowBecomesAnLRowAndAGRowWithItsEntries) {
    // Rows: L, ranged, E, ranged with both ends open, ranged.
    const cpx::ModelData d = fromRows({{1, 2}, {3, 0}, {1, 1}, {0, 5}, {-1, 4}},
                                      {-kInf, -2, 3, -kInf, 1}, {4, 6, 3, kInf, 1.5}, "LRERR");
    const cpx::ModelData s = cpx::splitRangedRows(d);
    ASSERT_EQ(s.nrows, 7);
    EXPECT_EQ(s.rowLower, (std::vector<double>{-kInf, -kInf, 3, -kInf, -kInf, -2, 1}));
    EXPECT_EQ(s.rowUpper, (std::vector<double>{4, 6, 3, kInf, 1.5, kInf, kInf}));
    EXPECT_EQ(std::string(s.sense.begin(), s.sense.end()), "LLERLGG");
    EXPECT_EQ(s.rhs[1], 6);
    EXPECT_EQ(s.rhs[5], -2);
    // Row 5 repeats row 1's entries, row 6 row 4's.
    EXPECT_EQ(s.colStart, (std::vector<int>{0, 6, 11}));
    EXPECT_EQ(s.rowIndex, (std::vector<int>{0, 1, 2, 4, 5, 6, 0, 2, 3, 4, 6}));
    EXPECT_EQ(s.value, (std::vector<double>{1, 3, 1, -1, 3, -1, 2, 1, 5, 4, 4}));
    // Without ranged rows the model is unchanged.
    const cpx::ModelData plain = fromRows({{1, 2}}, {-kInf}, {4}, "R");
    EXPECT_EQ(cpx::splitRangedRows(plain).nrows, 1);
}

TEST(RangedRows, RangedAndParallelRowsAreFound) {
    struct Case {
        const char* what;
        std::vector<std::vector<double>> rows;
        std::vector<double> lower, upper;
        std::string sense;
        bool found;
    };
    const Case cases[] = {
        {"a ranged row", {{1, 2}, {1, 0}}, {-1, -kInf}, {4, 3}, "RL", true},
        {"a ranged row with an open end", {{1, 2}}, {-kInf}, {4}, "R", false},
        {"rows equal up to a negative factor",
         {{2, 4}, {-1, -2}},
         {-kInf, -kInf},
         {4, 1},
         "LL",
         true},
        {"rows equal up to a positive factor",
         {{2, 0}, {1, 3}, {0.5, 0}},
         {1, -kInf, -kInf},
         {kInf, 4, 6},
         "GLL",
         true},
        {"rows on the same columns, not parallel",
         {{1, 2}, {2, 1}},
         {-kInf, 0},
         {4, kInf},
         "LG",
         false},
        {"rows with the same entries on other columns",
         {{1, 0}, {0, 1}},
         {-kInf, -kInf},
         {4, 4},
         "LL",
         false},
        {"empty rows", {{0, 0}, {0, 0}, {1, 1}}, {-kInf, -kInf, -kInf}, {4, 4, 4}, "LLL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cpx::hasRangedOrParallelRows(fromRows(c.rows, c.lower, c.upper, c.sense)),
                  c.found);
    }
}

// Parallel rows among many: rows that are multiples of others (by -3, 1/2 or 2), placed at
// random, are found, and rows that only share columns or values are not. Each answer is
// checked against a comparison of every pair of rows.
TEST(RangedRows, ParallelRowsAmongManyAreFound) {
    std::mt19937 random(7);
    const double values[] = {0, 0, -2, -1, 0.5, 1, 2};
    const double factors[] = {-3, 0.5, 2};
    int found = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int m = 2 + static_cast<int>(random() % 7), n = 1 + static_cast<int>(random() % 4);
        std::vector<std::vector<double>> rows(m, std::vector<double>(n));
        for (auto& row : rows)
            for (double& v : row) v = values[random() % 7];
        if (random() % 2) {
            const size_t from = random() % m, to = random() % m;
            const double f = factors[random() % 3];
            rows[to] = rows[from];
            for (double& v : rows[to]) v *= from == to ? 1 : f;
        }
        bool parallel = false;
        for (int a = 0; a < m; ++a) {
            for (int b = a + 1; b < m; ++b) {
                // Equal up to a factor: the same pattern and a[j] * b[k] == b[j] * a[k] for
                // the first entry k (exact at these values).
                int k = 0;
                while (k < n && rows[a][k] == 0) ++k;
                bool same = k < n && rows[b][k] != 0;
                for (int j = 0; same && j < n; ++j)
                    same = (rows[a][j] == 0) == (rows[b][j] == 0) &&
                           rows[a][j] * rows[b][k] == rows[b][j] * rows[a][k];
                parallel = parallel || same;
            }
        }
        found += parallel;
        const std::vector<double> lower(m, -kInf), upper(m, 1);
        EXPECT_EQ(cpx::hasRangedOrParallelRows(fromRows(rows, lower, upper, std::string(m, 'L'))),
                  parallel)
            << "trial " << trial;
    }
    // Both answers occur often enough to be tested.
    EXPECT_GT(found, 50);
    EXPECT_LT(found, 250);
}

}  // namespace

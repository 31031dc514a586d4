#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpx/ranged_rows.h"
#include "tests/cpx/dense_model.h"

namespace {

using cpxtest::kInf;

// Two columns; rows[i] holds row i's two entries, lower[i] and upper[i] its ends, sense[i]
// its sense.
cpx::ModelData twoColumns(const std::vector<std::vector<double>>& rows,
                          const std::vector<double>& lower, const std::vector<double>& upper,
                          const std::string& sense) {
    cpx::ModelData d;
    d.ncols = 2;
    d.nrows = static_cast<int>(rows.size());
    d.cost = {1, 1};
    d.lb = {0, 0};
    d.ub = {kInf, kInf};
    d.rowLower = lower;
    d.rowUpper = upper;
    for (int i = 0; i < d.nrows; ++i) {
        d.sense.push_back(sense[i]);
        d.rhs.push_back(lower[i] > -kInf ? lower[i] : upper[i]);
        d.rngval.push_back(sense[i] == 'R' ? upper[i] - lower[i] : 0);
    }
    d.colStart = {0};
    for (int j = 0; j < 2; ++j) {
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
    const cpx::ModelData d = twoColumns({{1, 2}, {3, 0}, {1, 1}, {0, 5}, {-1, 4}},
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
    const cpx::ModelData plain = twoColumns({{1, 2}}, {-kInf}, {4}, "R");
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
        EXPECT_EQ(cpx::hasRangedOrParallelRows(twoColumns(c.rows, c.lower, c.upper, c.sense)),
                  c.found);
    }
}

}  // namespace

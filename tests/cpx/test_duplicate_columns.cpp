#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "cpx/cpx_api.h"
#include "cpx/duplicate_columns.h"
#include "tests/cpx/dense_model.h"

namespace {

using cpxtest::kInf;

// A one-row model whose column j has cost cost[j], the entry value[j] (0: none) and type[j].
cpx::ModelData oneRow(const std::vector<double>& cost, const std::vector<double>& value,
                      const std::string& type, const std::vector<double>& lb,
                      const std::vector<double>& ub) {
    cpx::ModelData d;
    d.ncols = static_cast<int>(cost.size());
    d.nrows = 1;
    d.cost = cost;
    d.lb = lb;
    d.ub = ub;
    d.ctype.assign(type.begin(), type.end());
    d.sense = {'L'};
    d.rhs = {10};
    d.rngval = {0};
    d.rowLower = {-kInf};
    d.rowUpper = {10};
    d.colStart = {0};
    for (double v : value) {
        if (v != 0) {
            d.rowIndex.push_back(0);
            d.value.push_back(v);
        }
        d.colStart.push_back(static_cast<int>(d.rowIndex.size()));
    }
    return d;
}

TEST(DuplicateColumns, GroupsOnlyColumnsAlikeInTypeCostAndEntries) {
    // 0, 2 and 5 are alike; 1 differs in cost, 3 in type, 4 in its entry; 6 and 7 are empty
    // columns of the same cost.
    const cpx::ModelData d = oneRow({1, 2, 1, 1, 1, 1, 3, 3}, {2, 2, 2, 2, 3, 2, 0, 0}, "CCCICCCC",
                                    {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1});
    const cpx::MergedModel m = cpx::mergeDuplicateColumns(d);
    ASSERT_TRUE(m.changed);
    EXPECT_EQ(m.groupOf, (std::vector<int>{0, 1, 0, 2, 3, 0, 4, 4}));
    EXPECT_EQ(m.data.ncols, 5);
    EXPECT_EQ(m.data.colStart, (std::vector<int>{0, 1, 2, 3, 4, 4}));
    EXPECT_EQ(m.data.lb[0], 0);
    EXPECT_EQ(m.data.ub[0], 3);
    EXPECT_EQ(m.data.ub[4], 2);

    const cpx::ModelData alone = oneRow({1, 2}, {1, 1}, "CC", {0, 0}, {1, 1});
    EXPECT_FALSE(cpx::mergeDuplicateColumns(alone).changed);
}

// Many columns, twins far apart (the table far bigger than the cache, its slots fetched ahead):
// the groups and their numbers are those of the plain rule, columns alike in type, cost and
// entries, numbered in the order of their first members.
TEST(DuplicateColumns, ManyColumnsGroupAsThePlainRuleDoes) {
    const int n = 150000, rows = 40;
    cpx::ModelData d;
    d.ncols = n;
    d.nrows = rows;
    d.colStart = {0};
    std::mt19937 random(7);
    using Key = std::tuple<char, double, std::vector<int>, std::vector<double>>;
    std::map<Key, int> groupOfKey;
    std::vector<int> expected;
    for (int j = 0; j < n; ++j) {
        // Few kinds of column, so that most have twins far apart.
        const int kind = static_cast<int>(random() % 4000);
        d.ctype.push_back(kind % 3 == 0 ? 'I' : 'C');
        d.cost.push_back(kind % 7);
        std::vector<int> index;
        std::vector<double> value;
        for (int i = kind % 5; i < rows; i += 1 + kind % 11) {
            index.push_back(i);
            value.push_back(1 + kind % 13);
        }
        d.rowIndex.insert(d.rowIndex.end(), index.begin(), index.end());
        d.value.insert(d.value.end(), value.begin(), value.end());
        d.colStart.push_back(static_cast<int>(d.rowIndex.size()));
        const Key key{d.ctype.back(), d.cost.back(), index, value};
        expected.push_back(
            groupOfKey.emplace(key, static_cast<int>(groupOfKey.size())).first->second);
    }
    d.lb.assign(n, 0);
    d.ub.assign(n, 1);
    d.sense.assign(rows, 'L');
    d.rhs.assign(rows, 1);
    d.rngval.assign(rows, 0);
    d.rowLower.assign(rows, -kInf);
    d.rowUpper.assign(rows, 1);
    const cpx::MergedModel m = cpx::mergeDuplicateColumns(d);
    ASSERT_TRUE(m.changed);
    EXPECT_EQ(m.groupOf, expected);
    EXPECT_EQ(m.data.ncols, static_cast<int>(groupOfKey.size()));
}

// Every value of a merged column splits into member values within their bounds, integral for
// integer members, that add up to it.
TEST(DuplicateColumns, SplitKeepsEveryMemberInItsBoundsAndTheSum) {
    const struct {
        const char* what;
        std::string type;
        std::vector<double> lb, ub;
        std::vector<double> values;  // of the merged column
    } kCases[] = {
        {"continuous, all kinds of ends",
         "CCCC",
         {0, 1, -kInf, -2},
         {2, kInf, 3, -1},
         {-50, -1, 0, 2.5, 7, 1e6}},
        {"continuous, all finite", "CC", {-1, 2}, {1, 4}, {1, 2.25, 5}},
        {"integer, fractional bounds rounded in",
         "III",
         {0.5, -2, 0},
         {3.7, -1, kInf},
         {-1, 0, 4, 7, 100}},
        {"integer, free", "II", {-kInf, -kInf}, {kInf, kInf}, {-9, 0, 9}},
        {"binary", "BBBB", {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 1, 2, 4}},
        {"binary with wide bounds", "BB", {-kInf, -5}, {kInf, 7}, {0, 1, 2}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const size_t n = c.type.size();
        const cpx::ModelData d =
            oneRow(std::vector<double>(n, 1), std::vector<double>(n, 1), c.type, c.lb, c.ub);
        const cpx::MergedModel m = cpx::mergeDuplicateColumns(d);
        ASSERT_EQ(m.data.ncols, 1);
        for (double v : c.values) {
            SCOPED_TRACE(v);
            ASSERT_GE(v, m.data.colLower(0));
            ASSERT_LE(v, m.data.colUpper(0));
            const std::vector<double> x = cpx::splitMergedPoint(d, m, {v});
            ASSERT_EQ(x.size(), n);
            double sum = 0;
            for (size_t j = 0; j < n; ++j) {
                EXPECT_GE(x[j], d.colLower(static_cast<int>(j))) << j;
                EXPECT_LE(x[j], d.colUpper(static_cast<int>(j))) << j;
                if (c.type[j] != 'C') {
                    EXPECT_EQ(x[j], std::round(x[j])) << j;
                }
                sum += x[j];
            }
            EXPECT_EQ(sum, v);
        }
    }
}

TEST(DuplicateColumns, StartOfAGroupNeedsEveryMember) {
    cpx::ModelData d = oneRow({1, 1, 1, 2}, {1, 1, 1, 1}, "IIII", {0, 0, 0, 0}, {5, 5, 5, 5});
    d.startIndex = {0, 1, 2, 3};
    d.startValue = {1, 2, 3, 4};
    cpx::MergedModel m = cpx::mergeDuplicateColumns(d);
    EXPECT_EQ(m.data.startIndex, (std::vector<int>{0, 1}));
    EXPECT_EQ(m.data.startValue, (std::vector<double>{6, 4}));
    d.startIndex = {0, 3};
    d.startValue = {1, 4};
    m = cpx::mergeDuplicateColumns(d);
    EXPECT_EQ(m.data.startIndex, (std::vector<int>{1}));
    EXPECT_EQ(m.data.startValue, (std::vector<double>{4}));
}

// Through the layer: identical columns solve to a point of the model as given.
TEST(DuplicateColumns, IdenticalColumnsSolveToAPointOfTheModel) {
    // Maximise 3 x over eight identical binary columns with 2 x <= 7, and one other column.
    cpxtest::DenseModel m;
    m.sense = CPX_MAX;
    m.c = {3, 3, 3, 3, 3, 3, 3, 3, 1};
    m.rows = {{2, 2, 2, 2, 2, 2, 2, 2, 1}};
    m.rhs = {7};
    m.ctype = "BBBBBBBBC";
    cpxtest::Session s;
    ASSERT_EQ(m.load(s.env, s.lp), 0);
    ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
    ASSERT_EQ(CPXgetstat(s.env, s.lp), CPXMIP_OPTIMAL);
    double obj = 0;
    std::vector<double> x(9);
    ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
    ASSERT_EQ(CPXgetmipx(s.env, s.lp, x.data(), 0, 8), 0);
    EXPECT_NEAR(obj, 10, 1e-9);
    double ones = 0;
    for (int j = 0; j < 8; ++j) {
        EXPECT_TRUE(x[j] == 0 || x[j] == 1) << x[j];
        ones += x[j];
    }
    EXPECT_EQ(ones, 3);
    EXPECT_NEAR(x[8], 1, 1e-9);
}

// 2*10^5 identical columns on one row took CBC 5 s (10^5: 1.5 s, growing as the square).
TEST(DuplicateColumns, ManyIdenticalColumnsSolveFast) {
    const int n = 200000;
    std::vector<double> c(n, 1), lb(n, 0), ub(n, CPX_INFBOUND), val(n, 1);
    std::vector<int> beg(n), cnt(n, 1), ind(n, 0);
    for (int j = 0; j < n; ++j) beg[j] = j;
    const double rhs = 1.5;
    cpxtest::Session s;
    ASSERT_EQ(CPXcopylp(s.env, s.lp, n, 1, CPX_MIN, c.data(), &rhs, "G", beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 2.0);
    ASSERT_EQ(CPXgetstat(s.env, s.lp), CPXMIP_OPTIMAL);
    std::vector<double> x(n);
    ASSERT_EQ(CPXgetmipx(s.env, s.lp, x.data(), 0, n - 1), 0);
    double sum = 0;
    for (double v : x) {
        EXPECT_GE(v, 0);
        sum += v;
    }
    EXPECT_NEAR(sum, 1.5, 1e-9);
}

}  // namespace

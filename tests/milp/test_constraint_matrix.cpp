/*
 * Packs small dense and sparse matrices with packConstraintMatrix and checks the column starts,
 * counts, row indices and values that come out, as well as who owns the buffers. The tests pack
 * through an allocator that logs its blocks; where packing succeeds, the result is read before
 * releaseConstraintMatrix gives the buffers back, and the log then shows what was returned.
 * Matrices are stored column by column, with row indices from 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <vector>

#include "milp/constraint_matrix.h"

namespace korvane {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Records every block, gives none for an empty request (as a host may), and checks that
// each release matches a live block.
class RecordingAllocator : public Allocator {
  public:
    void* allocate(size_t count, size_t size) override {
        // An empty request is not logged either, so a later release of that null pointer would
        // fail the check below.
        if (count == 0 || size == 0) return nullptr;
        void* p = std::calloc(count, size);
        live[p] = count;
        return p;
    }
    void release(void* block) override {
        auto it = live.find(block);
        // ASSERT_NE returns from this function on failure, so an unknown block is neither erased
        // nor freed.
        ASSERT_NE(it, live.end()) << "release of a block not held";
        released.push_back(block);
        live.erase(it);
        std::free(block);
    }
    std::map<void*, size_t> live;
    std::vector<void*> released;
};

struct Packed {
    std::vector<int32_t> matbeg, matcnt, matind;
    std::vector<double> matval;
};

// Copies the arrays out so that they can be compared after the release. beginCount is separate
// from n because the sparse path hands on n + 1 starts, as one test checks, while the dense tests
// read n.
Packed contents(const MilpProblem& p, int n, int beginCount) {
    Packed out;
    out.matbeg.assign(p.matbeg, p.matbeg + beginCount);
    out.matcnt.assign(p.matcnt, p.matcnt + n);
    int entries = 0;
    for (int j = 0; j < n; ++j) entries += p.matcnt[j];
    if (entries) {
        out.matind.assign(p.matind, p.matind + entries);
        out.matval.assign(p.matval, p.matval + entries);
    }
    return out;
}

Packed packDense(int m, int n, const std::vector<double>& values) {
    RecordingAllocator alloc;
    MilpProblem p;
    PackedBuffers own;
    EXPECT_EQ(packConstraintMatrix(MatrixView::dense(m, n, values.data()), p, own, alloc),
              PackStatus::Ok);
    Packed out = contents(p, n, n);
    releaseConstraintMatrix(p, own, alloc);
    EXPECT_TRUE(alloc.live.empty());
    return out;
}

TEST(PackDense, Cases) {
    struct Case {
        const char* name;
        int m, n;
        std::vector<double> values;
        Packed expected;
    };
    // In the first case column 0 holds 1, 0, 3 and column 1 holds 0, 2, 0. Two entries come before
    // column 1, giving starts 0 and 2, counts 2 and 1, rows 0, 2, 1 and values 1, 3, 2. An empty
    // column has count 0 and starts where the next entry would go.
    const std::vector<Case> cases = {
        {"3x2 example", 3, 2, {1, 0, 3, 0, 2, 0}, {{0, 2}, {2, 1}, {0, 2, 1}, {1, 3, 2}}},
        {"empty middle column",
         2,
         3,
         {1, 2, 0, 0, 3, 0},
         {{0, 2, 2}, {2, 0, 1}, {0, 1, 0}, {1, 2, 3}}},
        {"empty last column", 2, 2, {0, 5, 0, 0}, {{0, 1}, {1, 0}, {1}, {5}}},
        {"all zero", 2, 2, {0, -0.0, 0, 0}, {{0, 0}, {0, 0}, {}, {}}},
        {"NaN and -0 left out, inf kept",
         4,
         1,
         {kNaN, -0.0, kInf, -kInf},
         {{0}, {2}, {2, 3}, {kInf, -kInf}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Packed got = packDense(c.m, c.n, c.values);
        EXPECT_EQ(got.matbeg, c.expected.matbeg);
        EXPECT_EQ(got.matcnt, c.expected.matcnt);
        EXPECT_EQ(got.matind, c.expected.matind);
        EXPECT_EQ(got.matval, c.expected.matval);
    }
}

TEST(PackDense, ValuesCopiedBitForBit) {
    // The smallest positive double is still not zero, so a filter with a tolerance instead of an
    // exact comparison would drop both entries.
    const double tiny = std::numeric_limits<double>::denorm_min();
    Packed got = packDense(2, 1, {tiny, -tiny});
    ASSERT_EQ(got.matval.size(), 2u);
    EXPECT_EQ(got.matval[0], tiny);
    EXPECT_EQ(got.matval[1], -tiny);
}

TEST(PackDense, ReleaseOrderAndIdempotence) {
    RecordingAllocator alloc;
    MilpProblem p;
    PackedBuffers own;
    const std::vector<double> values = {1, 0, 3, 0, 2, 0};
    ASSERT_EQ(packConstraintMatrix(MatrixView::dense(3, 2, values.data()), p, own, alloc),
              PackStatus::Ok);
    // Saved before the release, to be compared with the log in the order starts, counts, indices,
    // values.
    const std::vector<void*> order = {own.matbeg, own.matcnt, own.matind, own.matval};
    releaseConstraintMatrix(p, own, alloc);
    EXPECT_EQ(alloc.released, order);
    // A second release must find nothing left to free, so the log stays at four.
    releaseConstraintMatrix(p, own, alloc);
    EXPECT_EQ(alloc.released.size(), 4u);
    EXPECT_EQ(p.matbeg, nullptr);
    EXPECT_EQ(p.matval, nullptr);
}

TEST(PackSparse, StoredEntriesHandedOnWhateverTheirValue) {
    // 3x3 with a stored 0 in column 0, a stored NaN in column 2 and an empty column 1.
    const std::vector<int64_t> jc = {0, 2, 2, 4};
    const std::vector<int64_t> ir = {0, 2, 1, 2};
    const std::vector<double> pr = {0.0, 4, kNaN, -1};
    RecordingAllocator alloc;
    MilpProblem p;
    PackedBuffers own;
    ASSERT_EQ(
        packConstraintMatrix(MatrixView{3, 3, pr.data(), jc.data(), ir.data()}, p, own, alloc),
        PackStatus::Ok);
    Packed got = contents(p, 3, 4);
    EXPECT_EQ(got.matbeg, (std::vector<int32_t>{0, 2, 2, 4}));
    EXPECT_EQ(got.matcnt, (std::vector<int32_t>{2, 0, 2}));
    EXPECT_EQ(got.matind, (std::vector<int32_t>{0, 2, 1, 2}));
    // Comparing the values instead would fail on the NaN, which is not equal to itself.
    EXPECT_EQ(p.matval, pr.data()) << "values are lent, not copied";
    // The lent values are not released; the three index buffers are, in order.
    const std::vector<void*> order = {own.matbeg, own.matcnt, own.matind};
    releaseConstraintMatrix(p, own, alloc);
    EXPECT_EQ(alloc.released, order);
    EXPECT_TRUE(alloc.live.empty());
}

TEST(PackSparse, AgreesWithDense) {
    const int m = 4, n = 3;
    const std::vector<double> dense = {0, 2, 0, -1, 0, 0, 0, 0, 7, 0, kInf, 5};
    std::vector<int64_t> jc = {0}, ir;
    std::vector<double> pr;
    // Builds the sparse form of the same matrix: starts 0, 2, 2, 5 and rows 1, 3, 0, 2, 3. The
    // data has no NaN because the test != 0 would store it here, while dense packing leaves it
    // out.
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i)
            if (dense[i + j * m] != 0) {
                ir.push_back(i);
                pr.push_back(dense[i + j * m]);
            }
        jc.push_back(static_cast<int64_t>(ir.size()));
    }
    RecordingAllocator alloc;
    MilpProblem p;
    PackedBuffers own;
    ASSERT_EQ(
        packConstraintMatrix(MatrixView{m, n, pr.data(), jc.data(), ir.data()}, p, own, alloc),
        PackStatus::Ok);
    Packed sparse = contents(p, n, n);
    releaseConstraintMatrix(p, own, alloc);
    Packed fromDense = packDense(m, n, dense);
    EXPECT_EQ(sparse.matbeg, fromDense.matbeg);
    EXPECT_EQ(sparse.matcnt, fromDense.matcnt);
    EXPECT_EQ(sparse.matind, fromDense.matind);
    EXPECT_EQ(sparse.matval, fromDense.matval);
}

TEST(PackSparse, MalformedStorageRefusedWithoutLeaks) {
    struct Case {
        const char* name;
        std::vector<int64_t> jc, ir;
        PackStatus expected;
    };
    // Falling starts 0, 2, 1 would give the second column a count of -1, and row index 2 is one
    // past the end of two rows. The last case claims 2^31 entries, one more than int32_t can hold,
    // with no row indices at all, so it has to be refused from the starts alone.
    const std::vector<Case> cases = {
        {"falling column starts", {0, 2, 1}, {0, 1}, PackStatus::BadSparse},
        {"nonzero first start", {1, 1, 2}, {0, 1}, PackStatus::BadSparse},
        {"row index past the end", {0, 1, 2}, {0, 2}, PackStatus::BadSparse},
        {"negative row index", {0, 1, 2}, {-1, 0}, PackStatus::BadSparse},
        {"more entries than 32 bits reach",
         {0, 0, int64_t{1} << 31},
         {},
         PackStatus::TooManyEntries},
    };
    const std::vector<double> pr = {1, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAllocator alloc;
        MilpProblem p;
        PackedBuffers own;
        const MatrixView a{2, 2, pr.data(), c.jc.data(), c.ir.data()};
        EXPECT_EQ(checkMatrix(a), c.expected);
        EXPECT_EQ(packConstraintMatrix(a, p, own, alloc), c.expected);
        // A refusal leaves the problem without counts and the allocator without blocks, so there
        // is no release call here.
        EXPECT_EQ(p.matcnt, nullptr);
        EXPECT_TRUE(alloc.live.empty());
        EXPECT_STRNE(packStatusMessage(c.expected), "");
    }
}

}  // namespace
}  // namespace korvane

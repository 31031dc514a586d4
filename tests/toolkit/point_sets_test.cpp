/*
 * Checks point sets, the distances between their points, distance matrices and the text files of
 * both, using worked values, random points and round trips. Points and matrix rows count from 1,
 * and element 0 carries the number of points, which the helpers and loops below rely on. The file
 * tests read or create an object, write it, compare the exact bytes and read it back. Faulty files
 * must yield null and the whole expected message. The last test adds graph files and crosses the
 * three readers with the three kinds of file.
 */
#include "matching/point_sets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "matching/graph_file.h"
#include "tests/toolkit/scratch_files.h"

namespace talvisk {
namespace {

using toolkit_test::Contents;
using toolkit_test::Scratch;
using toolkit_test::ScratchPath;
using toolkit_test::WithName;

// Also the value at which the distance functions saturate when a result doesn't fit.
constexpr int32_t kMax = INT32_MAX;
constexpr int32_t kMin = INT32_MIN;

// Fills elements 1 and 2 and leaves element 0, which holds the count, as CreatePointSet made it.
PointSetPtr Pair(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    PointSetPtr points(CreatePointSet(2));
    points.get()[1] = {x1, y1};
    points.get()[2] = {x2, y2};
    return points;
}

// Row i starts at i * n, with i and j from 1. For n = 4, (1, 1) is element 5 and (4, 4) is element
// 20, the last one. The 64-bit n keeps the product from overflowing.
int32_t At(const int32_t* matrix, int32_t i, int32_t j) {
    const int64_t n = matrix[0];
    return matrix[i * n + j];
}

TEST(Distances, Examples) {
    struct Case {
        int32_t x1, y1, x2, y2;
        int32_t int_ceil, real_ceil, squared;
    };
    // Both ceilings round the root up: (0, 0) to (1, 1) has the square 2 and the root 1.41, hence
    // 2. A distance may fit where its square doesn't: 46341 squared is 2147488281, above
    // 2147483647, so the squared column saturates while the ceilings stay 46341.
    const Case cases[] = {
        {5, -7, 5, -7, 0, 0, 0},
        {0, 0, 3, 4, 5, 5, 25},
        {0, 0, 1, 1, 2, 2, 2},
        {0, 0, -1, -1, 2, 2, 2},
        {0, 0, 100, 100, 142, 142, 20000},
        {-2, 3, 1, -1, 5, 5, 25},
        {0, 0, 32767, 32768, 46341, 46341, 2147418113},  // s close to the 32-bit limit
        {0, 0, 0, 46341, 46341, 46341, kMax},            // s just past it
        {0, 0, 46340, 46340, 65535, 65535, kMax},
        {0, 0, 100000, 1, 100001, 100001, kMax},
        {0, 0, 1518500249, 1518500249, kMax, kMax, kMax},  // ceiling exactly 2^31 - 1
        {0, 0, 1518500250, 1518500250, kMax, kMax, kMax},  // saturated
        {kMin, kMin, kMax, kMax, kMax, kMax, kMax},
        {kMax, 0, kMax - 7, 0, 7, 7, 49},  // differences taken without overflow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.x1 << ", " << c.y1 << ") - (" << c.x2 << ", " << c.y2 << ")");
        PointSetPtr points = Pair(c.x1, c.y1, c.x2, c.y2);
        // Both orders are tried, since a distance must not depend on which point comes first.
        for (const auto& [i, j] : {std::pair{1, 2}, std::pair{2, 1}}) {
            EXPECT_EQ(IntCeilDistance(points.get(), i, j), c.int_ceil);
            EXPECT_EQ(RealCeilDistance(points.get(), i, j), c.real_ceil);
            EXPECT_EQ(SquaredDistance(points.get(), i, j), c.squared);
        }
        EXPECT_EQ(IntCeilDistance(points.get(), 1, 1), 0);
    }
}

// Both ceilings agree wherever the squared distance fits in 32 bits; for larger distances the
// 64-bit path still gives the true ceiling.
TEST(Distances, IntegerAndRealCeilingsAgree) {
    std::mt19937 random(20240611);
    // Differences reach at most 46340, and 2 * 46340 * 46340 = 4294791200 is still below 2^32. A
    // limit of 23171 would allow 4294976562, which no longer fits.
    std::uniform_int_distribution<int32_t> small(-23170, 23170);
    std::uniform_int_distribution<int32_t> any(kMin, kMax);
    PointSetPtr points(CreatePointSet(2));
    for (int round = 0; round < 200000; ++round) {
        points.get()[1] = {small(random), small(random)};
        points.get()[2] = {small(random), small(random)};
        // Stops at the first disagreement and prints the two points, rather than reporting
        // thousands of rounds.
        ASSERT_EQ(IntCeilDistance(points.get(), 1, 2), RealCeilDistance(points.get(), 1, 2))
            << points.get()[1].xpos << " " << points.get()[1].ypos << " " << points.get()[2].xpos
            << " " << points.get()[2].ypos;
    }
    for (int round = 0; round < 20000; ++round) {
        // Halving keeps coordinates between -2^30 and 2^30 - 1, so a difference is at most 2^31 -
        // 1 in size.
        points.get()[1] = {any(random) / 2, any(random) / 2};
        points.get()[2] = {any(random) / 2, any(random) / 2};
        const double dx = static_cast<double>(points.get()[1].xpos) - points.get()[2].xpos;
        const double dy = static_cast<double>(points.get()[1].ypos) - points.get()[2].ypos;
        const int64_t s = static_cast<int64_t>(dx * dx + dy * dy);  // exact: below 2^62
        const int64_t r = IntCeilDistance(points.get(), 1, 2);
        // This value may be a true ceiling or a saturated one, so just the lower bound can be
        // checked: the distance must exceed kMax - 1.
        if (r == kMax) {
            ASSERT_GT(s, (int64_t{kMax} - 1) * (int64_t{kMax} - 1));
            continue;
        }
        // Together the two lines define the ceiling: r is large enough and r - 1 is not. For s =
        // 2, r = 2 passes, as 4 >= 2 and 1 < 2. r is 64 bits wide, so its square, below 2^62,
        // can't overflow.
        ASSERT_GE(r * r, s);
        ASSERT_LT((r - 1) * (r - 1), s);
    }
}

TEST(DistanceMatrix, CreateHasCountAndZeroDiagonal) {
    DistanceMatrixPtr m(CreateDistanceMatrix(4));
    ASSERT_TRUE(m);
    EXPECT_EQ(m.get()[0], 4);
    for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(At(m.get(), i, i), 0);
    EXPECT_EQ(CreateDistanceMatrix(-1), nullptr);
    EXPECT_EQ(CreatePointSet(-1), nullptr);
    // n * (n + 1) + 1 elements cannot be had: refused, not wrapped round.
    EXPECT_EQ(CreateDistanceMatrix(kMax), nullptr);
    // Releasing null must be accepted; there is no result to check, so returning normally is the
    // test.
    ReleasePointSet(nullptr);
    ReleaseDistanceMatrix(nullptr);
}

TEST(PointFile, ReadsAndWritesBack) {
    std::string error;
    int32_t count = 0;
    // The text mixes what the reader has to tolerate: a small letter, words after the values, a
    // blank line, both 32-bit limits and no final newline.
    PointSetPtr points(ReadEuclid(
        &count, Scratch("points.txt", "3 e comment\n1 2 L\n-3 4\n\n2147483647 -2147483648").c_str(),
        &error));
    ASSERT_TRUE(points) << error;
    EXPECT_EQ(count, 3);
    EXPECT_EQ(points.get()[0].xpos, 3);
    EXPECT_EQ(points.get()[3].ypos, kMin);

    const std::string out = ScratchPath("points_out.txt");
    ASSERT_TRUE(WriteEuclid(points.get(), out.c_str(), &error)) << error;
    // The writer gives one plain form: a capital letter, no trailing words or blank lines, and a
    // newline at the end.
    EXPECT_EQ(Contents(out), "3 E\n1 2\n-3 4\n2147483647 -2147483648\n");
    PointSetPtr back(ReadEuclid(&count, out.c_str(), &error));
    ASSERT_TRUE(back) << error;
    // Starts at 0 to compare the counts too; ypos is left out there, as element 0 is not a point.
    for (int32_t i = 0; i <= 3; ++i) {
        EXPECT_EQ(back.get()[i].xpos, points.get()[i].xpos);
        if (i > 0) {
            EXPECT_EQ(back.get()[i].ypos, points.get()[i].ypos);
        }
    }

    // Neither a blank before the letter nor a newline is needed, and zero points give an empty set
    // rather than null.
    PointSetPtr none(ReadEuclid(&count, Scratch("no_points.txt", "0E").c_str(), &error));
    ASSERT_TRUE(none) << error;
    EXPECT_EQ(count, 0);
}

TEST(MatrixFile, ReadsSymmetricAndWritesUpperTriangle) {
    std::string error;
    int32_t count = 0;
    // The first row runs over two lines; text after a row's last value is ignored.
    DistanceMatrixPtr m(
        ReadMatrix(&count, Scratch("matrix.txt", "4 m\n1\n2 3 x\n4 5\n6\n").c_str(), &error));
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(count, 4);
    // Row 0 and column 0 are padding, so the indices match those of At. The six values fill the
    // upper triangle row by row, 1 2 3, then 4 5, then 6, and are mirrored below the zero
    // diagonal.
    const int32_t expected[5][5] = {
        {}, {0, 0, 1, 2, 3}, {0, 1, 0, 4, 5}, {0, 2, 4, 0, 6}, {0, 3, 5, 6, 0}};
    for (int32_t i = 1; i <= 4; ++i) {
        for (int32_t j = 1; j <= 4; ++j)
            EXPECT_EQ(At(m.get(), i, j), expected[i][j]) << i << "," << j;
    }

    const std::string out = ScratchPath("matrix_out.txt");
    ASSERT_TRUE(WriteMatrix(m.get(), out.c_str(), &error)) << error;
    // A blank follows each value, and the last point gets no line, as nothing lies to the right of
    // its diagonal.
    EXPECT_EQ(Contents(out), "4 M\n1 2 3 \n4 5 \n6 \n");
    DistanceMatrixPtr back(ReadMatrix(&count, out.c_str(), &error));
    ASSERT_TRUE(back) << error;
    // Covers the whole array of n * (n + 1) + 1 = 21 elements, including those before row 1.
    for (int32_t k = 0; k <= 4 * 5; ++k) EXPECT_EQ(back.get()[k], m.get()[k]) << k;

    // With 0 or 1 points there is no pair, so the file is the header alone.
    for (int32_t n : {0, 1}) {
        DistanceMatrixPtr small(CreateDistanceMatrix(n));
        ASSERT_TRUE(WriteMatrix(small.get(), out.c_str(), &error));
        EXPECT_EQ(Contents(out), std::to_string(n) + " M\n");
        DistanceMatrixPtr small_back(ReadMatrix(&count, out.c_str(), &error));
        ASSERT_TRUE(small_back) << error;
        EXPECT_EQ(small_back.get()[0], n);
    }
}

TEST(PointAndMatrixFiles, FaultsAreReportedWithTheirMessages) {
    enum Reader { kEuclid, kMatrix };
    struct Case {
        Reader reader;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {kEuclid, "3 U\n", "ReadEuclid: file %s isn't Euclidean\n"},
        {kEuclid, "3 M\n", "ReadEuclid: file %s isn't Euclidean\n"},
        {kEuclid, "", "ReadEuclid: file %s, line 1: the file ends early\n"},
        {kEuclid, "-2 E\n", "ReadEuclid: file %s, line 1: negative point count -2\n"},
        {kEuclid, "2 E\n1 2\n3\n", "ReadEuclid: file %s, line 3: the file ends early\n"},
        {kEuclid, "2 E\n1 2\n3 z\n", "ReadEuclid: file %s, line 3: a field is not a number\n"},
        {kEuclid, "1000000 E\n1 2\n", "ReadEuclid: file %s, line 2: the file ends early\n"},
        {kMatrix, "3 E\n", "ReadMatrix: file %s isn't a distance matrix\n"},
        {kMatrix, "3\n", "ReadMatrix: file %s, line 1: the file ends early\n"},
        {kMatrix, "-1 m\n", "ReadMatrix: file %s, line 1: negative point count -1\n"},
        {kMatrix, "3 M\n1 2\n", "ReadMatrix: file %s, line 2: the file ends early\n"},
        {kMatrix, "3 M\n1 a\n3\n", "ReadMatrix: file %s, line 2: a field is not a number\n"},
        {kMatrix, "3 M\n1 2\n9999999999\n",
         "ReadMatrix: file %s, line 3: a number is out of the 32-bit range\n"},
        {kMatrix, "2147483647 M\n",
         "ReadMatrix: file %s, line 1: the file is too short for 2147483647 points\n"},
        {kMatrix, "1000000 M\n",
         "ReadMatrix: file %s, line 1: the file is too short for 1000000 points\n"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A separate file for each case, so the path in the message belongs to that case alone.
        const std::string path = Scratch("bad_points" + std::to_string(index++), c.text);
        std::string error;
        int32_t count = 0;
        if (c.reader == kEuclid) {
            EXPECT_EQ(ReadEuclid(&count, path.c_str(), &error), nullptr);
        } else {
            EXPECT_EQ(ReadMatrix(&count, path.c_str(), &error), nullptr);
        }
        EXPECT_EQ(error, WithName(c.message, path));
    }
}

TEST(PointAndMatrixFiles, StreamFaultsNameTheFile) {
    const char* missing = "/nonexistent/file.txt";
    std::string error;
    int32_t count = 0;
    EXPECT_EQ(ReadEuclid(&count, missing, &error), nullptr);
    EXPECT_EQ(error, WithName("ReadEuclid: file %s can't be opened\n", missing));
    EXPECT_EQ(ReadMatrix(&count, missing, &error), nullptr);
    EXPECT_EQ(error, WithName("ReadMatrix: file %s can't be opened\n", missing));

    PointSetPtr points = Pair(1, 2, 3, 4);
    DistanceMatrixPtr matrix(CreateDistanceMatrix(2));
    EXPECT_FALSE(WriteEuclid(points.get(), missing, &error));
    EXPECT_EQ(error, WithName("WriteEuclid: file %s can't be opened\n", missing));
    EXPECT_FALSE(WriteMatrix(matrix.get(), missing, &error));
    EXPECT_EQ(error, WithName("WriteMatrix: file %s can't be opened\n", missing));
    // On Linux /dev/full can be opened but refuses the data for lack of space, so this reaches the
    // write failure that a missing directory can't show.
    EXPECT_FALSE(WriteEuclid(points.get(), "/dev/full", &error));
    EXPECT_EQ(error, "WriteEuclid: file /dev/full could not be written completely\n");
    EXPECT_FALSE(WriteMatrix(matrix.get(), "/dev/full", &error));
    EXPECT_EQ(error, "WriteMatrix: file /dev/full could not be written completely\n");
}

// Every writer marks its file with its own letter, and every reader takes only files of its own
// kind: the other two kinds are refused with the reader's message for a foreign file.
TEST(ToolkitFiles, EachReaderTakesOnlyTheFilesOfItsKind) {
    std::string error;
    GraphPtr graph(CreateGraph(3));
    ASSERT_TRUE(InsertEdge(graph.get(), 1, 3, 7));
    PointSetPtr points = Pair(1, 2, 3, 4);
    DistanceMatrixPtr matrix(CreateDistanceMatrix(3));
    // The order is graph, points, matrix, the same as the reader numbers and the refusals below,
    // so reader k fits file k.
    const std::string files[] = {ScratchPath("kind.u"), ScratchPath("kind.e"),
                                 ScratchPath("kind.m")};
    ASSERT_TRUE(WriteGraph(graph.get(), files[0].c_str(), &error)) << error;
    ASSERT_TRUE(WriteEuclid(points.get(), files[1].c_str(), &error)) << error;
    ASSERT_TRUE(WriteMatrix(matrix.get(), files[2].c_str(), &error)) << error;
    EXPECT_EQ(Contents(files[0]).substr(0, 6), "3 1 U\n");
    EXPECT_EQ(Contents(files[1]).substr(0, 4), "2 E\n");
    EXPECT_EQ(Contents(files[2]).substr(0, 4), "3 M\n");

    const char* const refusals[] = {"ReadGraph: file %s does not contain an undirected graph\n",
                                    "ReadEuclid: file %s isn't Euclidean\n",
                                    "ReadMatrix: file %s isn't a distance matrix\n"};
    for (int reader = 0; reader < 3; ++reader) {
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(testing::Message() << "reader " << reader << ", file " << files[kind]);
            const char* name = files[kind].c_str();
            int32_t count = -1;
            // A successful reading is expected to leave the text empty, so the message of the
            // previous round must go first.
            error.clear();
            bool read = false;
            // The temporary owner releases the result at the end of the statement, leaving just
            // whether there was one.
            if (reader == 0) read = GraphPtr(ReadGraph(&count, name, &error)) != nullptr;
            if (reader == 1) read = PointSetPtr(ReadEuclid(&count, name, &error)) != nullptr;
            if (reader == 2) read = DistanceMatrixPtr(ReadMatrix(&count, name, &error)) != nullptr;
            // Of the nine combinations the three on the diagonal succeed; the other six must give
            // the refusal of the reader, not of the file's kind.
            EXPECT_EQ(read, reader == kind);
            EXPECT_EQ(error, reader == kind ? "" : WithName(refusals[reader], files[kind]));
        }
    }
}

}  // namespace
}  // namespace talvisk

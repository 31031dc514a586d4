// Empty names select the process's standard streams, which stay open and are shared: each
// reader must take no more from standard input than its own records.
#include <gtest/gtest.h>

#include <cstdio>

#include "matching/graph_file.h"
#include "matching/point_sets.h"
#include "tests/toolkit/scratch_files.h"

namespace talvisk {
namespace {

using toolkit_test::Scratch;

void UseAsStandardInput(const std::string& text) {
    ASSERT_NE(std::freopen(Scratch("stdin.txt", text).c_str(), "r", stdin), nullptr);
}

TEST(StandardStreams, ReadersShareStandardInputRecordByRecord) {
    UseAsStandardInput(
        "2 1 U\n1 0 0 0\n2 7 L\n1 0 0 0\n1 7\n"
        "2 E\n1 1\n5 5 rest\n"
        "3 M\n4 5\n6\n"
        "left over\n");
    std::string error;
    int32_t count = 0;
    GraphPtr g(ReadGraph(&count, "", &error));
    ASSERT_TRUE(g) << error;
    EXPECT_EQ(EdgeCount(g.get()), 1);
    PointSetPtr points(ReadEuclid(&count, "", &error));
    ASSERT_TRUE(points) << error;
    EXPECT_EQ(IntCeilDistance(points.get(), 1, 2), 6);
    DistanceMatrixPtr matrix(ReadMatrix(&count, "", &error));
    ASSERT_TRUE(matrix) << error;
    EXPECT_EQ(matrix.get()[2 * 3 + 3], 6);
    // Still open, positioned just after the last record.
    char rest[16] = {};
    ASSERT_NE(std::fgets(rest, sizeof rest, stdin), nullptr);
    EXPECT_STREQ(rest, "left over\n");
}

TEST(StandardStreams, FaultsOnStandardInputCarryTheEmptyName) {
    UseAsStandardInput("3 2 E\n");
    std::string error;
    int32_t count = 0;
    EXPECT_EQ(ReadGraph(&count, "", &error), nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(error, "ReadGraph: file  does not contain an undirected graph\n");
    UseAsStandardInput("2 E\n1\n");
    EXPECT_EQ(ReadEuclid(&count, "", &error), nullptr);
    EXPECT_EQ(error, "ReadEuclid: file , line 2: the file ends early\n");
}

TEST(StandardStreams, WritersLeaveStandardOutputOpen) {
    GraphPtr g(CreateGraph(2));
    ASSERT_TRUE(InsertEdge(g.get(), 2, 1, 3));
    PointSetPtr points(CreatePointSet(1));
    points.get()[1] = {4, -4};
    DistanceMatrixPtr matrix(CreateDistanceMatrix(2));
    matrix.get()[2 * 1 + 2] = matrix.get()[2 * 2 + 1] = 9;

    std::string error;
    testing::internal::CaptureStdout();
    const bool wrote = WriteGraph(g.get(), "", &error) && WriteEuclid(points.get(), "", &error) &&
                       WriteMatrix(matrix.get(), "", &error) && WriteGraph(g.get(), "", &error);
    const std::string text = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(wrote) << error;
    const std::string graph = "2 1 U\n1 1 0 0 L\n2 3 L\n1 2 0 0 L\n1 3 L\n";
    EXPECT_EQ(text, graph + "1 E\n4 -4\n" + "2 M\n9 \n" + graph);
}

}  // namespace
}  // namespace talvisk

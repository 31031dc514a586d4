// Small graph builders shared by the matching tests.
#ifndef TESTS_MATCHING_GRAPH_BUILDERS_H
#define TESTS_MATCHING_GRAPH_BUILDERS_H

#include <cstdint>
#include <utility>
#include <vector>

#include "matching/graph.h"

namespace testgraphs {

using EdgeList = std::vector<std::pair<int32_t, int32_t>>;

// A Graph with n vertices and the edges inserted in the given order.
inline talvisk::GraphPtr Build(int32_t n, const EdgeList& edges) {
    talvisk::GraphPtr g(talvisk::CreateGraph(n));
    for (const auto& e : edges) talvisk::InsertEdge(g.get(), e.first, e.second, 1);
    return g;
}

}  // namespace testgraphs

#endif

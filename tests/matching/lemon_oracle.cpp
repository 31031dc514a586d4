/*
 * Rebuilds the edge list as a LEMON graph, runs LEMON's matching on it and returns only the pair
 * count.
 */
#include "tests/matching/lemon_oracle.h"

#include <lemon/matching.h>
#include <lemon/smart_graph.h>

#include <vector>

namespace testgraphs {

int64_t LemonMatchingSize(int32_t n, const EdgeList& edges) {
    lemon::SmartGraph lg;
    std::vector<lemon::SmartGraph::Node> nodes;
    nodes.reserve(n);
    for (int32_t v = 0; v < n; ++v) nodes.push_back(lg.addNode());
    // Vertex v is nodes[v - 1], so ends must lie in 1..n; parallel edges are kept, as they cannot
    // change the size.
    for (const auto& e : edges)
        if (e.first != e.second) lg.addEdge(nodes[e.first - 1], nodes[e.second - 1]);
    lemon::MaxMatching<lemon::SmartGraph> matching(lg);
    matching.run();
    return matching.matchingSize();
}

}  // namespace testgraphs

// LEMON's maximum matching as an independent judge of cardinality.
#ifndef TESTS_MATCHING_LEMON_ORACLE_H
#define TESTS_MATCHING_LEMON_ORACLE_H

#include <cstdint>

#include "tests/matching/graph_builders.h"

namespace testgraphs {

// Size of a maximum matching of the graph with vertices 1..n and these edges (loops ignored).
int64_t LemonMatchingSize(int32_t n, const EdgeList& edges);

}  // namespace testgraphs

#endif

// The matching procedure rendered step by step, as plainly as it reads: linked incidence lists,
// the label lookup by list walk, a full pass over the queue after every labelling, a full reset
// after every search and a recursive Rematch. Tests hold the production path to its mate table.
#ifndef TESTS_MATCHING_PLAIN_MATCHING_H
#define TESTS_MATCHING_PLAIN_MATCHING_H

#include <cstdint>
#include <vector>

#include "matching/graph.h"

namespace plain {

// The mate table (n + 1 slots). Recursion depth grows with the augmenting paths: keep the
// graphs to a few thousand vertices.
std::vector<int32_t> MaxCardinalityMatching(const talvisk::Vertex* g);

}  // namespace plain

#endif

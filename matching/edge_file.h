// Reading a type-U graph file straight into the matching's edge sequence, without the graph
// store: 8 bytes per kept edge instead of the store's 64, and no vertex table at all.
#ifndef MATCHING_EDGE_FILE_H
#define MATCHING_EDGE_FILE_H

#include <cstdint>
#include <string>

#include "matching/matching_edges.h"

namespace talvisk {

struct ReadingPlan;

// Reads file name (empty: standard input) as ReadGraph does and puts into *out what
// EdgesFromGraph would make of ReadGraph's graph: the same refusals and messages, the same
// edges in the same order. Stores the vertex count into *count as soon as the header is read.
// False on a fault, with *out empty and the message in *error. The sequence grows with the
// edges the file has delivered, never with what its counts claim.
bool ReadMatchingEdges(int32_t* count, const char* name, MatchingEdges* out, std::string* error,
                       const volatile int* stop = nullptr);
// The same with the threads that read a large file chosen by plan (see parallel_lines.h); the
// outcome is the same for every plan.
bool ReadMatchingEdges(int32_t* count, const char* name, MatchingEdges* out, std::string* error,
                       const volatile int* stop, const ReadingPlan& plan);

}  // namespace talvisk

#endif

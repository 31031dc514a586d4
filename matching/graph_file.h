// Graph files of type U: reading into a Graph and writing one back.
#ifndef MATCHING_GRAPH_FILE_H
#define MATCHING_GRAPH_FILE_H

#include <cstdint>
#include <string>

#include "matching/graph.h"

namespace talvisk {

struct ReadingPlan;

// Reads the graph in file name (empty name: standard input). Stores the vertex count into
// *count as soon as the header is read. On failure returns null, leaves nothing allocated and
// puts the reason into *error: the system's message (file name in place of %s, ending in a
// newline), or for a malformed file a message that names the file and the line. A named file
// must be a regular file. While *stop (when given) is nonzero the read ends as a fault
// ("reading was interrupted"); standard input is waited on in slices that watch it.
Graph ReadGraph(int32_t* count, const char* name, std::string* error,
                const volatile int* stop = nullptr);
// The same with the threads that read a large file chosen by plan (see parallel_lines.h); the
// outcome is the same for every plan.
Graph ReadGraph(int32_t* count, const char* name, std::string* error, const volatile int* stop,
                const ReadingPlan& plan);

// Writes g to file name (empty name: standard output). False, with *error set, on failure.
bool WriteGraph(const Vertex* g, const char* name, std::string* error);

}  // namespace talvisk

#endif

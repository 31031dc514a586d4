// Graph files of type U: reading into a Graph and writing one back.
#ifndef MATCHING_GRAPH_FILE_H
#define MATCHING_GRAPH_FILE_H

#include <cstdint>
#include <string>

#include "matching/graph.h"

namespace talvisk {

// Reads the graph in file name (empty name: standard input). Stores the vertex count into
// *count as soon as the header is read. On failure returns null, leaves nothing allocated and
// puts the reason into *error: the system's message (file name in place of %s, ending in a
// newline), or for a malformed file a message that names the file and the line.
Graph ReadGraph(int32_t* count, const char* name, std::string* error);

// Writes g to file name (empty name: standard output). False, with *error set, on failure.
bool WriteGraph(const Vertex* g, const char* name, std::string* error);

}  // namespace talvisk

#endif

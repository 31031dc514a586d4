// Private to the toolkit: the reading rules of a type-U file, written once for every reader
// of it, so that the graph store and the matching's edge sequence come from the same records
// with the same refusals and messages.
#ifndef MATCHING_GRAPH_RECORDS_H
#define MATCHING_GRAPH_RECORDS_H

#include <cstdint>
#include <string>

#include "matching/text_io.h"

namespace talvisk {

// What a type-U file delivers to a Sink:
//   bool Start(int32_t n): the vertex count; false when no memory for n vertices.
//   void Vertex(int32_t i, int32_t label, int32_t xpos, int32_t ypos): vertex i's record.
//   bool Edge(int32_t i, int32_t to, int32_t weight): an edge kept under its lower end i
//     (i < to <= n), in file order; false when no memory for it.
//   void VertexDone(int32_t i): vertex i's neighbour records are all read.
//   bool Finish(): all records are read; false when no memory for the edges.
// On a fault, *error holds the message (file name in place of %s, ending in a newline) and
// the result is false; the sink may hold part of the records then.
template <class Sink>
bool ReadGraphRecords(int32_t* count, const char* name, const volatile int* stop, Sink* sink,
                      std::string* error) {
    TextStream stream = TextStream::OpenInput(name);
    if (RefuseUnopened(stream, kGraphFile.reader, name, error)) return false;
    TextReader in(stream, stop);
    FileHeader header;
    if (!ReadFileHeader(&in, kGraphFile, name, count, &header, error)) return false;
    const char* const op = kGraphFile.reader;
    const int32_t n = header.n;
    auto fault = [&](const std::string& what, int64_t line) {
        *error = FileFault(op, name, line, what);
        return false;
    };
    // A vertex record is four numbers: at least 8 bytes with its line break. The store's
    // vertex entry is the larger of the readers' tables.
    constexpr uint64_t kVertexEntryBytes = 24;
    if (n > 0 && RefuseShortFile(stream, kGraphFile, name, header,
                                 (static_cast<uint64_t>(n) + 1) * kVertexEntryBytes,
                                 8 * static_cast<uint64_t>(n) - 1, error)) {
        return false;
    }
    if (!sink->Start(n)) {
        return fault("not enough memory for " + std::to_string(n) + " vertices", header.line);
    }
    TextReader::Status status;
    for (int32_t i = 1; i <= n; ++i) {
        int32_t vertex[4];  // k, label, xpos, ypos
        if ((status = in.ReadRecord(vertex)) != TextReader::Status::kOk) {
            return fault(Describe(status), in.line());
        }
        sink->Vertex(i, vertex[1], vertex[2], vertex[3]);
        for (int32_t r = 0; r < vertex[0]; ++r) {
            int32_t neighbour[2];  // to, weight
            if ((status = in.ReadRecord(neighbour)) != TextReader::Status::kOk) {
                return fault(Describe(status), in.line());
            }
            const int32_t to = neighbour[0];
            if (to > n) {
                return fault("neighbour " + std::to_string(to) + " of vertex " + std::to_string(i) +
                                 " is above the vertex count " + std::to_string(n),
                             in.record_line());
            }
            // Each edge is taken from its lower endpoint's record; the rest are dropped.
            if (to > i && !sink->Edge(i, to, neighbour[1])) {
                return fault("not enough memory for the edges", in.record_line());
            }
        }
        sink->VertexDone(i);
    }
    return sink->Finish() || fault("not enough memory for the edges", in.line());
}

}  // namespace talvisk

#endif

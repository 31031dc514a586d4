// Private to the toolkit: the reading rules of a type-U file, written once for every reader
// of it, so that the graph store and the matching's edge sequence come from the same records
// with the same refusals and messages.
#ifndef MATCHING_GRAPH_RECORDS_H
#define MATCHING_GRAPH_RECORDS_H

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "matching/parallel_lines.h"
#include "matching/text_io.h"

namespace talvisk {

// Refuses a header whose vertex count needs a large table that a short file cannot fill.
inline bool RefuseShortGraphFile(const TextStream& stream, const FileHeader& header,
                                 const char* name, std::string* error) {
    // A vertex record is four numbers: at least 8 bytes with its line break. The store's
    // vertex entry is the larger of the readers' tables.
    constexpr uint64_t kVertexEntryBytes = 24;
    const int32_t n = header.n;
    return n > 0 && RefuseShortFile(stream, kGraphFile, name, header,
                                    (static_cast<uint64_t>(n) + 1) * kVertexEntryBytes,
                                    8 * static_cast<uint64_t>(n) - 1, error);
}

// What a type-U file delivers to a Sink:
//   bool Start(int32_t n): the vertex count; false when no memory for n vertices.
//   void Vertex(int32_t i, int32_t label, int32_t xpos, int32_t ypos): vertex i's record.
//   bool Edge(int32_t i, int32_t to, int32_t weight): an edge kept under its lower end i
//     (i < to <= n), in file order; false when no memory for it.
//   void VertexDone(int32_t i): vertex i's neighbour records are all read.
//   bool Finish(): all records are read; false when no memory for the edges.
// On a fault, *error holds the message (file name in place of %s, ending in a newline) and
// the result is false; the sink may hold part of the records then.
// The records of an opened stream, from its start.
template <class Sink>
bool ReadGraphRecordsFrom(const TextStream& stream, int32_t* count, const char* name,
                          const volatile int* stop, Sink* sink, std::string* error) {
    TextReader in(stream, stop);
    FileHeader header;
    if (!ReadFileHeader(&in, kGraphFile, name, count, &header, error)) return false;
    const char* const op = kGraphFile.reader;
    const int32_t n = header.n;
    auto fault = [&](const std::string& what, int64_t line) {
        *error = FileFault(op, name, line, what);
        return false;
    };
    if (RefuseShortGraphFile(stream, header, name, error)) return false;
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

template <class Sink>
bool ReadGraphRecords(int32_t* count, const char* name, const volatile int* stop, Sink* sink,
                      std::string* error) {
    TextStream stream = TextStream::OpenInput(name);
    if (RefuseUnopened(stream, kGraphFile.reader, name, error)) return false;
    return ReadGraphRecordsFrom(stream, count, name, stop, sink, error);
}

// How the threaded reading of the records ended.
enum class ThreadedReading { kDone, kInterrupted, kSerial };

// The records after the header of a named file, each on a line of its own as the serial
// reader's fast path takes them, tokenized by ParallelLines. kDone only when every record was
// plainly regular and every rule held; the stop flag gives kInterrupted with *line the line
// of the next record. A record over several lines, a number the fast path leaves to the slow
// one, a neighbour above n, no memory, an early end or a read error give kSerial: the serial
// reader then reads the file again from its start, so that every message and line number is
// its own.
template <class Sink>
ThreadedReading ReadGraphLinesInParallel(const TextStream& stream, int32_t* count, const char* name,
                                         const volatile int* stop, Sink* sink,
                                         const ReadingPlan& plan, int64_t* line) {
    constexpr ThreadedReading kSerial = ThreadedReading::kSerial;
    uint64_t start = 0;
    int32_t n = 0;
    {
        TextReader in(stream, stop);
        FileHeader header;
        std::string unused;
        if (!ReadFileHeader(&in, kGraphFile, name, count, &header, &unused)) return kSerial;
        if (RefuseShortGraphFile(stream, header, name, &unused)) return kSerial;
        n = header.n;
        start = in.offset();
        *line = in.line();
    }
    struct stat info;
    const int fd = fileno(stream.file());
    if (n == 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return kSerial;
    const auto size = static_cast<uint64_t>(info.st_size);
    if (size < start || size - start < plan.min_bytes) return kSerial;
    if (!sink->Start(n)) return kSerial;
    ParallelLines lines(fd, start, size, plan, stop);
    if (!lines.Start()) return kSerial;
    bool stopped = false;

    const uint8_t* counts = nullptr;
    const uint8_t* counts_end = nullptr;
    const int32_t* numbers = nullptr;
    // The next line's numbers, when it holds at least need of them.
    auto take = [&](int need, const int32_t** values) {
        while (counts == counts_end) {
            size_t got = 0;
            if (!lines.Next(&counts, &got, &numbers)) {
                stopped = lines.stopped();
                return false;
            }
            counts_end = counts + got;
        }
        ++*line;
        const int held = *counts++;
        *values = numbers;
        numbers += held;
        return held >= need;
    };
    const ThreadedReading ended = [&] {
        for (int32_t i = 1; i <= n; ++i) {
            const int32_t* vertex;  // k, label, xpos, ypos
            if (!take(4, &vertex)) return kSerial;
            const int32_t k = vertex[0];
            sink->Vertex(i, vertex[1], vertex[2], vertex[3]);
            for (int32_t r = 0; r < k; ++r) {
                const int32_t* neighbour;  // to, weight
                if (!take(2, &neighbour)) return kSerial;
                const int32_t to = neighbour[0];
                if (to > n) return kSerial;
                if (to > i && !sink->Edge(i, to, neighbour[1])) return kSerial;
            }
            sink->VertexDone(i);
        }
        return sink->Finish() ? ThreadedReading::kDone : kSerial;
    }();
    return stopped ? ThreadedReading::kInterrupted : ended;
}

// As ReadGraphRecords, reading a large named file on plan's workers when it is plainly
// regular. The sink also offers void Reset(): back to its state before Start.
template <class Sink>
bool ReadGraphRecords(int32_t* count, const char* name, const volatile int* stop, Sink* sink,
                      std::string* error, const ReadingPlan& plan) {
    TextStream stream = TextStream::OpenInput(name);
    if (RefuseUnopened(stream, kGraphFile.reader, name, error)) return false;
    if (plan.workers > 0 && stream.is_named()) {
        int64_t line = 1;
        switch (ReadGraphLinesInParallel(stream, count, name, stop, sink, plan, &line)) {
            case ThreadedReading::kDone:
                return true;
            case ThreadedReading::kInterrupted:
                // Read again, the file would stop at its first line: name the line reached.
                *error = FileFault(kGraphFile.reader, name, line,
                                   Describe(TextReader::Status::kInterrupted));
                return false;
            case ThreadedReading::kSerial:
                break;
        }
        sink->Reset();
        std::rewind(stream.file());
    }
    return ReadGraphRecordsFrom(stream, count, name, stop, sink, error);
}

}  // namespace talvisk

#endif

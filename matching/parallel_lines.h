// Private to the toolkit: the numbers at the start of each line of a byte range of a regular
// file, tokenized on worker threads and handed out in file order, a piece at a time, through
// a small ring of buffers so that memory stays bounded whatever the file's size.
#ifndef MATCHING_PARALLEL_LINES_H
#define MATCHING_PARALLEL_LINES_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace talvisk {

// How a named regular file is read: workers 0 reads it on the calling thread alone.
struct ReadingPlan {
    int workers = 0;
    size_t piece_bytes = size_t{1} << 19;
    uint64_t min_bytes = uint64_t{4} << 20;  // smaller files are read serially
};

// min(4, hardware threads - 1) workers beside the caller, none on a single processor.
ReadingPlan DefaultReadingPlan();

// Each line of the range [start, end) of fd is described by how many numbers its first
// characters hold (up to four), each read as TextReader's fast path reads them (one to nine
// digits, an optional '-', only spaces before them), and those numbers; the rest of the line
// is not looked at. A line whose newline is not within reach (the end of the range, or a line
// far longer than any record) counts no number. A line belongs to the piece its first byte
// lies in.
class ParallelLines {
  public:
    static constexpr int kMostNumbers = 4;

    ParallelLines(int fd, uint64_t start, uint64_t end, const ReadingPlan& plan,
                  const volatile int* stop);
    ParallelLines(const ParallelLines&) = delete;
    ParallelLines& operator=(const ParallelLines&) = delete;
    // Stops and joins every worker.
    ~ParallelLines();

    // Takes the buffers and starts the workers; false when either cannot be had.
    bool Start();

    // The next piece's lines, in file order, releasing the one before: counts[k] numbers for
    // line k, and all lines' numbers one after the other. False at the end of the range, on
    // a read error, or once the stop flag is seen.
    bool Next(const uint8_t** counts, size_t* lines, const int32_t** numbers);
    // Whether the reading ended because the stop flag was seen.
    bool stopped() const { return Stopped(); }

  private:
    struct Slot {
        std::unique_ptr<char[]> text;
        std::unique_ptr<uint8_t[]> counts;
        std::unique_ptr<int32_t[]> numbers;
        size_t lines = 0;
        int64_t piece = -1;  // the piece it holds, once tokenized
        bool failed = false;
    };

    void Work();
    bool Tokenize(int64_t piece, Slot* slot) const;
    bool Stopped() const;
    void Abort();

    const int fd_;
    const uint64_t start_;
    const uint64_t end_;
    const ReadingPlan plan_;
    const volatile int* const stop_;
    const int64_t piece_count_;
    std::vector<Slot> slots_;
    std::vector<std::thread> workers_;

    std::mutex mutex_;
    std::condition_variable ready_;  // a piece is tokenized, or the reading ends
    std::condition_variable free_;   // a slot is released, or the reading ends
    int64_t claimed_ = 0;            // pieces handed to workers
    int64_t released_ = 0;           // pieces the caller is done with
    bool holding_ = false;           // the caller holds piece released_
    bool aborted_ = false;
};

}  // namespace talvisk

#endif

#include "matching/edge_file.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "matching/graph_records.h"
#include "matching/text_io.h"

namespace talvisk {

namespace {

// Collects the kept edges as (lower, higher) pairs. Under one lower end the store's list runs
// from the newest edge to the oldest, so each vertex's run is reversed once it is complete.
class EdgeSink {
  public:
    EdgeSink() = default;
    EdgeSink(const EdgeSink&) = delete;
    EdgeSink& operator=(const EdgeSink&) = delete;
    ~EdgeSink() { std::free(ends_); }

    bool Start(int32_t n) {
        vertex_count_ = n;
        return true;
    }
    void Reset() {
        std::free(ends_);
        ends_ = nullptr;
        vertex_count_ = 0;
        count_ = capacity_ = run_start_ = 0;
    }
    void Vertex(int32_t, int32_t, int32_t, int32_t) { run_start_ = count_; }
    bool Edge(int32_t i, int32_t to, int32_t) {
        if (count_ == capacity_ && !Grow()) return false;
        ends_[2 * count_] = i;
        ends_[2 * count_ + 1] = to;
        ++count_;
        return true;
    }
    void VertexDone(int32_t) {
        // The pairs of one run share their lower end: reversing the higher ends suffices.
        for (int64_t a = run_start_, b = count_ - 1; a < b; ++a, --b) {
            std::swap(ends_[2 * a + 1], ends_[2 * b + 1]);
        }
    }
    bool Finish() { return true; }
    void MoveTo(MatchingEdges* out) {
        // Hand back the growth's slack: the matching runs beside this table.
        if (count_ > 0 && count_ < capacity_) {
            void* fitted = std::realloc(ends_, static_cast<size_t>(count_) * 2 * sizeof(int32_t));
            if (fitted != nullptr) ends_ = static_cast<int32_t*>(fitted);
        }
        out->vertex_count = vertex_count_;
        out->count = count_;
        out->ends = ends_;
        ends_ = nullptr;
    }

  private:
    // Doubling keeps the copies linear; large blocks are remapped rather than copied.
    bool Grow() {
        constexpr int64_t kFirstPairs = 1024;
        const int64_t capacity = capacity_ == 0 ? kFirstPairs : 2 * capacity_;
        if (!TableFitsInMemory(static_cast<uint64_t>(capacity), 2 * sizeof(int32_t))) return false;
        void* grown = std::realloc(ends_, static_cast<size_t>(capacity) * 2 * sizeof(int32_t));
        if (grown == nullptr) return false;
        ends_ = static_cast<int32_t*>(grown);
        capacity_ = capacity;
        return true;
    }

    int32_t vertex_count_ = 0;
    int32_t* ends_ = nullptr;
    int64_t count_ = 0;
    int64_t capacity_ = 0;
    int64_t run_start_ = 0;
};

bool ReadMatchingEdgesBody(int32_t* count, const char* name, MatchingEdges* out, std::string* error,
                           const volatile int* stop, const ReadingPlan& plan) {
    EdgeSink sink;
    if (!ReadGraphRecords(count, name, stop, &sink, error, plan)) return false;
    sink.MoveTo(out);
    return true;
}

}  // namespace

bool ReadMatchingEdges(int32_t* count, const char* name, MatchingEdges* out, std::string* error,
                       const volatile int* stop) {
    return ReadMatchingEdges(count, name, out, error, stop, DefaultReadingPlan());
}

bool ReadMatchingEdges(int32_t* count, const char* name, MatchingEdges* out, std::string* error,
                       const volatile int* stop, const ReadingPlan& plan) {
    std::free(out->ends);
    out->ends = nullptr;
    out->count = 0;
    out->vertex_count = 0;
    return WithoutThrowing<bool>(kGraphFile.reader, error, false, [&](std::string* message) {
        return ReadMatchingEdgesBody(count, name, out, message, stop, plan);
    });
}

}  // namespace talvisk

#include "matching/graph_file.h"

#include <cstdint>
#include <cstdlib>

#include "matching/graph_edges.h"
#include "matching/graph_records.h"
#include "matching/text_io.h"

namespace talvisk {

namespace {

// Builds the store from the records in two steps. While the file is read, each kept edge goes
// into a compact sequence with the edge read before it under the same higher end, found in a
// small per-vertex table; the vertex entries take their own records. After the last record all
// blocks are taken at once and filled backwards: by then every link of a block is known, to
// older halves from the sequence and to newer ones from the table, so the store is written
// once, in order, with no reads of it. The lists come out exactly as one InsertEdge per kept
// edge, in file order, leaves them; so do the blocks, u's half first.
class StoreSink {
  public:
    StoreSink() = default;
    StoreSink(const StoreSink&) = delete;
    StoreSink& operator=(const StoreSink&) = delete;
    ~StoreSink() {
        for (int64_t k = 0; k < chunk_count_; ++k) std::free(chunks_[k]);
        std::free(chunks_);
        std::free(ends_);
    }

    bool Start(int32_t n) {
        graph_.reset(CreateGraph(n));
        if (!graph_) return false;
        const uint64_t entries = static_cast<uint64_t>(n) + 1;
        if (!TableFitsInMemory(entries, sizeof(HigherEnd))) return false;
        ends_ =
            static_cast<HigherEnd*>(std::malloc(static_cast<size_t>(entries) * sizeof(HigherEnd)));
        if (ends_ == nullptr) return false;
        AdviseHugePages(ends_, static_cast<size_t>(entries) * sizeof(HigherEnd));
        for (uint64_t v = 0; v < entries; ++v) ends_[v] = HigherEnd{kNone, 0};
        return true;
    }
    void Reset() {
        for (int64_t k = 0; k < chunk_count_; ++k) std::free(chunks_[k]);
        std::free(chunks_);
        std::free(ends_);
        chunks_ = nullptr;
        ends_ = nullptr;
        chunk_count_ = chunk_room_ = count_ = capacity_ = 0;
        graph_.reset();
    }
    void Vertex(int32_t i, int32_t label, int32_t xpos, int32_t ypos) {
        talvisk::Vertex& vertex = graph_.get()[i];
        vertex.label = label;
        vertex.xpos = xpos;
        vertex.ypos = ypos;
    }
    bool Edge(int32_t i, int32_t to, int32_t weight) {
        if (count_ == capacity_ && !Grow()) return false;
        At(count_) = KeptEdge{to, weight, kNone};
        // The table entry of a higher end lies anywhere in the table: it is fetched now and
        // used a few edges later, so that many of these loads are under way at once.
        __builtin_prefetch(&ends_[to], 1);
        if (count_ >= kAhead) Chain(count_ - kAhead);
        // Until the build, a vertex's degree counts the edges kept under it.
        ++graph_.get()[i].degree;
        ++count_;
        return true;
    }
    void VertexDone(int32_t) {}
    bool Finish() {
        for (int64_t e = count_ > kAhead ? count_ - kAhead : 0; e < count_; ++e) Chain(e);
        return count_ == 0 || Build();
    }
    Graph Take() { return graph_.release(); }

  private:
    static constexpr uint32_t kNone = UINT32_MAX;
    // Below 2^31 edges, so that every half has a 32-bit number and EdgeCount holds the total.
    static constexpr int64_t kMostEdges = INT32_MAX;
    struct KeptEdge {
        int32_t to;
        int32_t weight;
        uint32_t older;  // the edge kept before it with the same higher end, or kNone
    };
    // Per vertex as a higher end: while reading, the newest edge to it and their count; while
    // building, the number of the half that leads its list so far (2e + 1 for the second half
    // of block e), or kNone.
    struct HigherEnd {
        uint32_t newest;
        int32_t count;
    };

    static constexpr int64_t kAhead = 16;

    // Joins edge e to the edges kept before it with the same higher end.
    void Chain(int64_t e) {
        KeptEdge& kept = At(e);
        HigherEnd& end = ends_[kept.to];
        kept.older = end.newest;
        end.newest = static_cast<uint32_t>(e);
        ++end.count;
    }

    static constexpr int kChunkShift = 19;  // 6 MiB chunks: large enough for huge pages
    static constexpr int64_t kChunkEdges = int64_t{1} << kChunkShift;

    KeptEdge& At(int64_t e) { return chunks_[e >> kChunkShift][e & (kChunkEdges - 1)]; }

    bool Grow() {
        if (count_ >= kMostEdges) return false;
        if (chunk_count_ == chunk_room_) {
            const int64_t room = chunk_room_ == 0 ? 16 : 2 * chunk_room_;
            void* grown = std::realloc(chunks_, static_cast<size_t>(room) * sizeof(KeptEdge*));
            if (grown == nullptr) return false;
            chunks_ = static_cast<KeptEdge**>(grown);
            chunk_room_ = room;
        }
        constexpr size_t kChunkBytes = static_cast<size_t>(kChunkEdges) * sizeof(KeptEdge);
        auto* chunk = static_cast<KeptEdge*>(std::malloc(kChunkBytes));
        if (chunk == nullptr) return false;
        AdviseHugePages(chunk, kChunkBytes);
        chunks_[chunk_count_++] = chunk;
        // At most kMostEdges: the last edge's second half must stay below kNone.
        capacity_ = capacity_ + kChunkEdges < kMostEdges ? capacity_ + kChunkEdges : kMostEdges;
        return true;
    }

    // Vertices from n down to 1, and under each its own edges from the newest: every half then
    // finds its newer neighbour in its list already written, its older one in the sequence.
    bool Build() {
        Graph g = graph_.get();
        HalfEdge* const pairs = TakeEdgeBlocks(g, count_);
        if (pairs == nullptr) return false;
        auto half = [pairs](uint32_t number) { return number == kNone ? nullptr : pairs + number; };
        int64_t e = count_;
        for (int32_t u = VertexCount(g); u >= 1; --u) {
            talvisk::Vertex& vertex = g[u];
            const int32_t own = vertex.degree;
            const int64_t first = e - own;
            // The edges to u from lower vertices lead to its newest second half.
            HalfEdge* const lower_head =
                half(ends_[u].newest == kNone ? kNone : 2 * ends_[u].newest + 1);
            vertex.degree = own + ends_[u].count;
            vertex.adj = own > 0 ? pairs + 2 * (e - 1) : lower_head;
            // Lower vertices' edges to u come next to its oldest own edge in its list.
            ends_[u].newest = own > 0 ? static_cast<uint32_t>(2 * first) : kNone;
            HalfEdge* newer = nullptr;
            while (e > first) {
                --e;
                if (e >= kAhead) __builtin_prefetch(&ends_[At(e - kAhead).to], 1);
                const KeptEdge& kept = At(e);
                HalfEdge* a = pairs + 2 * e;
                HalfEdge* b = a + 1;
                a->to = kept.to;
                a->weight = kept.weight;
                a->twin = b;
                a->pred = newer;
                a->succ = e > first ? a - 2 : lower_head;
                newer = a;
                HigherEnd& end = ends_[kept.to];
                b->to = u;
                b->weight = kept.weight;
                b->twin = a;
                b->pred = half(end.newest);
                b->succ = half(kept.older == kNone ? kNone : 2 * kept.older + 1);
                end.newest = static_cast<uint32_t>(2 * e + 1);
            }
        }
        return true;
    }

    GraphPtr graph_;
    HigherEnd* ends_ = nullptr;
    // The sequence, in chunks that never move: no copies as it grows, no slack beyond the last.
    KeptEdge** chunks_ = nullptr;
    int64_t chunk_count_ = 0;
    int64_t chunk_room_ = 0;
    int64_t count_ = 0;
    int64_t capacity_ = 0;
};

}  // namespace

namespace {

Graph ReadGraphBody(int32_t* count, const char* name, std::string* error, const volatile int* stop,
                    const ReadingPlan& plan) {
    StoreSink sink;
    if (!ReadGraphRecords(count, name, stop, &sink, error, plan)) return nullptr;
    return sink.Take();
}

}  // namespace

Graph ReadGraph(int32_t* count, const char* name, std::string* error, const volatile int* stop) {
    return ReadGraph(count, name, error, stop, DefaultReadingPlan());
}

Graph ReadGraph(int32_t* count, const char* name, std::string* error, const volatile int* stop,
                const ReadingPlan& plan) {
    return WithoutThrowing<Graph>(kGraphFile.reader, error, nullptr, [&](std::string* message) {
        return ReadGraphBody(count, name, message, stop, plan);
    });
}

namespace {

bool WriteGraphBody(const Vertex* g, const char* name, std::string* error) {
    return WriteTypedFile(kGraphFile, name, error, [g](TextWriter* out) {
        const int32_t n = VertexCount(g);
        WriteFileHeader(out, kGraphFile, n, EdgeCount(g));
        for (int32_t i = 1; i <= n; ++i) {
            const Vertex& vertex = g[i];
            out->Int(vertex.degree);
            out->Char(' ');
            out->Int(vertex.label);
            out->Char(' ');
            out->Int(vertex.xpos);
            out->Char(' ');
            out->Int(vertex.ypos);
            out->Text(" L\n");
            const HalfEdge* h = vertex.adj;
            for (int32_t k = 0; k < vertex.degree && h != nullptr; ++k, h = h->succ) {
                out->Int(h->to);
                out->Char(' ');
                out->Int(h->weight);
                out->Text(" L\n");
            }
        }
    });
}

}  // namespace

bool WriteGraph(const Vertex* g, const char* name, std::string* error) {
    return WithoutThrowing<bool>(kGraphFile.writer, error, false, [&](std::string* message) {
        return WriteGraphBody(g, name, message);
    });
}

}  // namespace talvisk

#include "matching/graph_file.h"

#include "matching/graph_edges.h"
#include "matching/graph_records.h"
#include "matching/text_io.h"

namespace talvisk {

namespace {

// Holds each edge that the reader takes for a few records before linking it. Linking touches
// the far end's vertex entry and its old list head, both anywhere in memory; waiting lets the
// two loads be started early, the entry when the edge comes in and the head halfway through,
// so that many of them are under way at once. Edges are linked in the order they were taken,
// so every list comes out as InsertEdge one by one would leave it.
class EdgeLinker {
  public:
    explicit EdgeLinker(Graph g) : g_(g) {}

    void Add(HalfEdge* pair, int32_t u, int32_t v) {
        if (taken_ - linked_ == kDepth) LinkOldest();
        waiting_[taken_ & kMask] = Waiting{pair, u, v};
        const Vertex* far = &g_[v];
        __builtin_prefetch(&far->degree, 1);
        __builtin_prefetch(&far->adj, 1);
        if (taken_ - linked_ >= kDepth / 2) {
            const Waiting& half = waiting_[(taken_ - kDepth / 2) & kMask];
            const HalfEdge* head = g_[half.v].adj;
            if (head != nullptr) __builtin_prefetch(&head->pred, 1);
        }
        ++taken_;
    }
    // The current vertex's own old head is some earlier edge's far half; the vertex entries
    // of the next records are fetched meanwhile, the random traffic above hiding them from
    // the hardware's own stream detection.
    void Expect(int32_t u) {
        const HalfEdge* head = g_[u].adj;
        if (head != nullptr) __builtin_prefetch(&head->pred, 1);
        if (u + kVertexAhead <= VertexCount(g_)) __builtin_prefetch(&g_[u + kVertexAhead], 1);
    }
    void Finish() {
        while (linked_ != taken_) LinkOldest();
    }

  private:
    static constexpr uint32_t kDepth = 16;
    static constexpr uint32_t kMask = kDepth - 1;
    static constexpr int32_t kVertexAhead = 8;
    struct Waiting {
        HalfEdge* pair;
        int32_t u;
        int32_t v;
    };
    void LinkOldest() {
        const Waiting& w = waiting_[linked_ & kMask];
        LinkEdgeBlock(g_, w.pair, w.u, w.v);
        ++linked_;
    }

    Graph g_;
    Waiting waiting_[kDepth];
    uint32_t taken_ = 0;
    uint32_t linked_ = 0;
};

// Builds the store from the records: the vertex table at the header, each kept edge's block
// as it comes, linked a few edges later by the EdgeLinker.
class StoreSink {
  public:
    bool Start(int32_t n) {
        graph_.reset(CreateGraph(n));
        if (!graph_) return false;
        linker_ = EdgeLinker(graph_.get());
        return true;
    }
    void Vertex(int32_t i, int32_t label, int32_t xpos, int32_t ypos) {
        talvisk::Vertex& vertex = graph_.get()[i];
        vertex.label = label;
        vertex.xpos = xpos;
        vertex.ypos = ypos;
        linker_.Expect(i);
    }
    bool Edge(int32_t i, int32_t to, int32_t weight) {
        HalfEdge* pair = TakeEdgeBlock(graph_.get(), i, to, weight);
        if (pair == nullptr) return false;
        linker_.Add(pair, i, to);
        return true;
    }
    void VertexDone(int32_t) {}
    Graph Take() {
        linker_.Finish();
        return graph_.release();
    }

  private:
    GraphPtr graph_;
    EdgeLinker linker_{nullptr};
};

}  // namespace

namespace {

Graph ReadGraphBody(int32_t* count, const char* name, std::string* error,
                    const volatile int* stop) {
    StoreSink sink;
    if (!ReadGraphRecords(count, name, stop, &sink, error)) return nullptr;
    return sink.Take();
}

}  // namespace

Graph ReadGraph(int32_t* count, const char* name, std::string* error, const volatile int* stop) {
    return WithoutThrowing<Graph>(kGraphFile.reader, error, nullptr, [&](std::string* message) {
        return ReadGraphBody(count, name, message, stop);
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

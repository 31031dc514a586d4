#include "matching/graph_file.h"

#include "matching/graph_edges.h"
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

constexpr const char* kReadOp = "ReadGraph";

std::string Opened(const char* op, const char* name) {
    return std::string(op) + ": file " + (name != nullptr ? name : "") + " can't be opened\n";
}

}  // namespace

namespace {

Graph ReadGraphBody(int32_t* count, const char* name, std::string* error) {
    int32_t unwanted_count = 0;
    if (count == nullptr) count = &unwanted_count;
    TextStream stream = TextStream::OpenInput(name);
    if (stream.file() == nullptr) {
        *error = Opened(kReadOp, name);
        return nullptr;
    }
    TextReader in(stream);
    auto fault = [&](const std::string& what, int64_t line) {
        *error = FileFault(kReadOp, name, line, what);
        return nullptr;
    };
    auto read_fault = [&](TextReader::Status status) { return fault(Describe(status), in.line()); };

    int32_t n = 0;
    int32_t m = 0;
    char letter = 0;
    TextReader::Status status = in.ReadInt(&n);
    if (status != TextReader::Status::kOk) return read_fault(status);
    *count = n;
    const int64_t header_line = in.item_line();
    if ((status = in.ReadInt(&m)) != TextReader::Status::kOk) return read_fault(status);
    if ((status = in.ReadLetter(&letter)) != TextReader::Status::kOk) return read_fault(status);
    if (letter != 'U' && letter != 'u') {
        *error = std::string(kReadOp) + ": file " + (name != nullptr ? name : "") +
                 " does not contain an undirected graph\n";
        return nullptr;
    }
    in.SkipLine();
    if (n < 0) return fault("negative vertex count " + std::to_string(n), header_line);
    // A vertex record is four numbers: at least 8 bytes with its line break.
    if (n > 0 && LargeTableForShortFile(stream, (static_cast<uint64_t>(n) + 1) * sizeof(Vertex),
                                        8 * static_cast<uint64_t>(n) - 1)) {
        return fault("the file is too short for " + std::to_string(n) + " vertices", header_line);
    }

    GraphPtr graph(CreateGraph(n));
    if (!graph) {
        return fault("not enough memory for " + std::to_string(n) + " vertices", header_line);
    }
    Graph g = graph.get();
    EdgeLinker linker(g);
    for (int32_t i = 1; i <= n; ++i) {
        int32_t k = 0;
        Vertex& vertex = g[i];
        if ((status = in.ReadInt(&k)) != TextReader::Status::kOk ||
            (status = in.ReadInt(&vertex.label)) != TextReader::Status::kOk ||
            (status = in.ReadInt(&vertex.xpos)) != TextReader::Status::kOk ||
            (status = in.ReadInt(&vertex.ypos)) != TextReader::Status::kOk) {
            return read_fault(status);
        }
        in.SkipLine();
        linker.Expect(i);
        for (int32_t r = 0; r < k; ++r) {
            int32_t to = 0;
            int32_t weight = 0;
            if ((status = in.ReadInt(&to)) != TextReader::Status::kOk) return read_fault(status);
            const int64_t to_line = in.item_line();
            if ((status = in.ReadInt(&weight)) != TextReader::Status::kOk)
                return read_fault(status);
            in.SkipLine();
            if (to > n) {
                return fault("neighbour " + std::to_string(to) + " of vertex " + std::to_string(i) +
                                 " is above the vertex count " + std::to_string(n),
                             to_line);
            }
            // Each edge is taken from its lower endpoint's record; the rest are dropped.
            if (to > i) {
                HalfEdge* pair = TakeEdgeBlock(g, i, to, weight);
                if (pair == nullptr) return fault("not enough memory for the edges", to_line);
                linker.Add(pair, i, to);
            }
        }
    }
    linker.Finish();
    return graph.release();
}

}  // namespace

Graph ReadGraph(int32_t* count, const char* name, std::string* error) {
    return WithoutThrowing<Graph>("ReadGraph", error, nullptr, [&](std::string* message) {
        return ReadGraphBody(count, name, message);
    });
}

namespace {

bool WriteGraphBody(const Vertex* g, const char* name, std::string* error) {
    TextStream stream = TextStream::OpenOutput(name);
    if (stream.file() == nullptr) {
        *error = Opened("WriteGraph", name);
        return false;
    }
    TextWriter out(&stream);
    const int32_t n = VertexCount(g);
    out.Int(n);
    out.Char(' ');
    out.Int(EdgeCount(g));
    out.Text(" U\n");
    for (int32_t i = 1; i <= n; ++i) {
        const Vertex& vertex = g[i];
        out.Int(vertex.degree);
        out.Char(' ');
        out.Int(vertex.label);
        out.Char(' ');
        out.Int(vertex.xpos);
        out.Char(' ');
        out.Int(vertex.ypos);
        out.Text(" L\n");
        const HalfEdge* h = vertex.adj;
        for (int32_t k = 0; k < vertex.degree && h != nullptr; ++k, h = h->succ) {
            out.Int(h->to);
            out.Char(' ');
            out.Int(h->weight);
            out.Text(" L\n");
        }
    }
    if (!out.Finish()) {
        *error = std::string("WriteGraph: file ") + (name != nullptr ? name : "") +
                 " could not be written completely\n";
        return false;
    }
    return true;
}

}  // namespace

bool WriteGraph(const Vertex* g, const char* name, std::string* error) {
    return WithoutThrowing<bool>("WriteGraph", error, false, [&](std::string* message) {
        return WriteGraphBody(g, name, message);
    });
}

}  // namespace talvisk

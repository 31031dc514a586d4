// Reading speed and whole-call memory of talvisk's graph-file readers on one type-U file,
// one key=value line per run. Each MODE runs in a process of its own, so that a peak is the
// peak of that path alone, above what the process held before reading.
//
//   talvisk_bench_read MODE FILE [REPS] [TIMEOUT_S]
//
// MODE: cat (the file's bytes into a buffer: the I/O limit), readgraph (ReadGraph into the
// store), readedges (ReadMatchingEdges), readgraphserial and readserial (the two on the calling
// thread alone), same (whether the threaded and the serial readers give the same edge sequence
// and the same store), call (ReadMatchingEdges and the matching: what the
// talvisk call does), storecall (ReadGraph, EdgesFromGraph's copy inside the matching, the
// matching), lemon (LEMON's read, build and MaxMatching). A peak mode that runs past TIMEOUT_S
// (default 600) prints the peak so far with status=timeout: the tables are all taken by then.
#include <fcntl.h>
#include <lemon/matching.h>
#include <lemon/smart_graph.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "matching/edge_file.h"
#include "matching/graph.h"
#include "matching/graph_file.h"
#include "matching/max_cardinality_matching.h"
#include "matching/parallel_lines.h"

namespace {

using Clock = std::chrono::steady_clock;

// A field of /proc/self/status in MB (10^6 bytes).
double StatusMb(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    double kb = -1;
    const size_t len = std::strlen(key);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, key, len) == 0 && line[len] == ':') {
            kb = std::atof(line + len + 1);
            break;
        }
    }
    std::fclose(f);
    return kb * 1024.0 / 1e6;
}

long long FileBytes(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

bool ReadBytes(const char* path, std::vector<char>* buf) {
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return false;
    size_t used = 0;
    while (used < buf->size()) {
        const ssize_t got =
            read(fd, buf->data() + used, std::min<size_t>(buf->size() - used, 16u << 20));
        if (got <= 0) break;
        used += static_cast<size_t>(got);
    }
    close(fd);
    return used == buf->size();
}

// The fastest run: on a shared machine the others are slowed by their neighbours, not by the
// reader.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// body(keep) reads once into keep; what it read is released before the next run starts, outside
// the clock.
template <typename Kept, typename Body>
double MedianSeconds(int reps, Body body) {
    std::vector<double> times;
    for (int k = 0; k < reps; ++k) {
        Kept kept;
        const auto t0 = Clock::now();
        if (!body(&kept)) return -1;
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return Fastest(times);
}

void PrintSpeed(const char* mode, long long bytes, double seconds) {
    if (seconds < 0) {
        std::printf("mode=%s status=failed\n", mode);
        return;
    }
    std::printf("mode=%s status=ok bytes=%lld min_s=%.6f mb_s=%.1f\n", mode, bytes, seconds,
                static_cast<double>(bytes) / 1e6 / seconds);
}

const char* g_mode = "";
double g_base_mb = 0;

// Not async-signal-safe, but the process only computes and ends here: good enough for a
// benchmark's last words.
extern "C" void OnTimeout(int) {
    std::printf("mode=%s status=timeout card=-1 peak_mb=%.1f\n", g_mode,
                StatusMb("VmHWM") - g_base_mb);
    std::fflush(stdout);
    _exit(0);
}

void PrintPeak(const char* mode, double base_mb, long long card) {
    std::printf("mode=%s status=ok card=%lld peak_mb=%.1f\n", mode, card,
                StatusMb("VmHWM") - base_mb);
}

// LEMON's own reading: a plain scalar parser over read() blocks, with the reader's rules.
class PlainU {
  public:
    explicit PlainU(const char* path) : fd_(open(path, O_RDONLY)), buf_(1 << 16) {}
    ~PlainU() {
        if (fd_ >= 0) close(fd_);
    }
    template <typename OnHeader, typename AddEdge>
    bool Read(OnHeader on_header, AddEdge add) {
        long long n = 0, m = 0, k = 0, ignored = 0, to = 0;
        if (fd_ < 0 || !Int(&n) || !Int(&m) || (Blank(), Take()) == -1) return false;
        Line();
        on_header(static_cast<int32_t>(n), m);
        for (long long i = 1; i <= n; ++i) {
            if (!Int(&k) || !Int(&ignored) || !Int(&ignored) || !Int(&ignored)) return false;
            Line();
            for (long long r = 0; r < k; ++r) {
                if (!Int(&to) || !Int(&ignored)) return false;
                Line();
                if (i < to && to <= n)
                    add(static_cast<int32_t>(i - 1), static_cast<int32_t>(to - 1));
            }
        }
        return true;
    }

  private:
    int Peek() {
        if (pos_ == len_) {
            const ssize_t got = read(fd_, buf_.data(), buf_.size());
            if (got <= 0) return -1;
            len_ = static_cast<size_t>(got);
            pos_ = 0;
        }
        return static_cast<unsigned char>(buf_[pos_]);
    }
    int Take() {
        const int c = Peek();
        if (c != -1) ++pos_;
        return c;
    }
    void Blank() {
        for (int c = Peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = Peek()) ++pos_;
    }
    void Line() {
        for (int c = Take(); c != '\n' && c != -1; c = Take()) {
        }
    }
    bool Int(long long* out) {
        Blank();
        bool negative = false;
        if (Peek() == '-' || Peek() == '+') negative = Take() == '-';
        if (Peek() < '0' || Peek() > '9') return false;
        long long x = 0;
        for (int c = Peek(); c >= '0' && c <= '9'; c = Peek()) {
            x = x * 10 + (c - '0');
            ++pos_;
        }
        *out = negative ? -x : x;
        return true;
    }
    int fd_;
    std::vector<char> buf_;
    size_t pos_ = 0, len_ = 0;
};

long long Cardinality(const talvisk::MateTable& mate, int32_t n) {
    long long matched = 0;
    for (int32_t v = 1; v <= n; ++v) matched += mate[v] != 0;
    return matched / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s "
                     "cat|readgraph|readgraphserial|readedges|readserial|same|call|storecall|lemon "
                     "FILE [REPS]\n",
                     argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const char* path = argv[2];
    const int reps = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const long long bytes = FileBytes(path);
    if (bytes < 0) {
        std::fprintf(stderr, "no file %s\n", path);
        return 1;
    }
    std::string error;
    int32_t n = 0;
    if (mode == "cat" || mode == "readgraph" || mode == "readgraphserial" || mode == "readedges" ||
        mode == "readserial") {
        std::vector<char> buf(static_cast<size_t>(bytes));
        if (!ReadBytes(path, &buf)) return 1;  // warms the page cache
        double seconds = -1;
        talvisk::ReadingPlan plan = talvisk::DefaultReadingPlan();
        if (mode == "readserial" || mode == "readgraphserial") plan.workers = 0;
        if (mode == "cat") {
            seconds = MedianSeconds<int>(reps, [&](int*) { return ReadBytes(path, &buf); });
        } else if (mode == "readgraph" || mode == "readgraphserial") {
            seconds = MedianSeconds<talvisk::GraphPtr>(reps, [&](talvisk::GraphPtr* g) {
                g->reset(talvisk::ReadGraph(&n, path, &error, nullptr, plan));
                return *g != nullptr;
            });
        } else {
            seconds =
                MedianSeconds<talvisk::MatchingEdges>(reps, [&](talvisk::MatchingEdges* edges) {
                    return talvisk::ReadMatchingEdges(&n, path, edges, &error, nullptr, plan);
                });
        }
        if (seconds < 0) std::fprintf(stderr, "%s", error.c_str());
        PrintSpeed(mode.c_str(), bytes, seconds);
        return seconds < 0 ? 1 : 0;
    }
    if (mode == "same") {
        talvisk::ReadingPlan serial = talvisk::DefaultReadingPlan();
        serial.workers = 0;
        talvisk::MatchingEdges a, b;
        int32_t na = -1, nb = -1;
        std::string ea, eb;
        const bool ra = talvisk::ReadMatchingEdges(&na, path, &a, &ea, nullptr, serial);
        const bool rb =
            talvisk::ReadMatchingEdges(&nb, path, &b, &eb, nullptr, talvisk::DefaultReadingPlan());
        const bool edges_same = ra == rb && na == nb && ea == eb && a.count == b.count &&
                                std::equal(a.ends, a.ends + 2 * a.count, b.ends);
        talvisk::GraphPtr ga(talvisk::ReadGraph(&na, path, &ea, nullptr, serial));
        talvisk::GraphPtr gb(
            talvisk::ReadGraph(&nb, path, &eb, nullptr, talvisk::DefaultReadingPlan()));
        bool store_same = (ga == nullptr) == (gb == nullptr) && na == nb && ea == eb;
        for (int32_t v = 1; store_same && ga && v <= talvisk::VertexCount(ga.get()); ++v) {
            const talvisk::Vertex& x = ga.get()[v];
            const talvisk::Vertex& y = gb.get()[v];
            store_same =
                x.degree == y.degree && x.label == y.label && x.xpos == y.xpos && x.ypos == y.ypos;
            const talvisk::HalfEdge* h = x.adj;
            const talvisk::HalfEdge* k = y.adj;
            for (; store_same && h != nullptr && k != nullptr; h = h->succ, k = k->succ) {
                store_same = h->to == k->to && h->weight == k->weight;
            }
            store_same = store_same && h == nullptr && k == nullptr;
        }
        std::printf("mode=same edges=%lld edges_same=%d store_same=%d\n",
                    static_cast<long long>(a.count), edges_same ? 1 : 0, store_same ? 1 : 0);
        return edges_same && store_same ? 0 : 1;
    }
    const double base = StatusMb("VmRSS");
    g_mode = argv[1];
    g_base_mb = base;
    signal(SIGALRM, OnTimeout);
    alarm(static_cast<unsigned>(argc > 4 ? std::max(1, std::atoi(argv[4])) : 600));
    talvisk::MatchingFault fault = talvisk::MatchingFault::None;
    if (mode == "call") {
        talvisk::MatchingEdges edges;
        if (!talvisk::ReadMatchingEdges(&n, path, &edges, &error)) {
            std::fprintf(stderr, "%s", error.c_str());
            return 1;
        }
        // What the read left for the matching, to tell the matching's own share of the peak.
        const double edges_mb = static_cast<double>(edges.count) * 2 * sizeof(int32_t) / 1e6;
        talvisk::MateTable mate = talvisk::MaxCardinalityMatching(edges, &fault);
        if (!mate) return 1;
        std::printf("edges=%lld edges_mb=%.1f ", static_cast<long long>(edges.count), edges_mb);
        PrintPeak("call", base, Cardinality(mate, n));
        return 0;
    }
    if (mode == "storecall") {
        talvisk::GraphPtr g(talvisk::ReadGraph(&n, path, &error));
        if (!g) {
            std::fprintf(stderr, "%s", error.c_str());
            return 1;
        }
        talvisk::MateTable mate = talvisk::MaxCardinalityMatching(g.get(), &fault);
        if (!mate) return 1;
        PrintPeak("storecall", base, Cardinality(mate, n));
        return 0;
    }
    if (mode == "lemon") {
        lemon::SmartGraph g;
        PlainU in(path);
        const bool ok = in.Read(
            [&](int32_t count, long long m) {
                g.reserveNode(count);
                g.reserveEdge(
                    static_cast<int>(std::min<long long>(std::max<long long>(m, 0), INT32_MAX)));
                for (int32_t v = 0; v < count; ++v) g.addNode();
            },
            [&](int32_t u, int32_t v) { g.addEdge(g.nodeFromId(u), g.nodeFromId(v)); });
        if (!ok) return 1;
        lemon::MaxMatching<lemon::SmartGraph> mm(g);
        mm.run();
        PrintPeak("lemon", base, mm.matchingSize());
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}

// Times one reader or matcher on one type-U graph file and prints one line of key=value
// fields. Each peer runs in its own process so that its memory figures are its own.
//
//   talvisk_bench_match MODE FILE [REPS] [TIMEOUT_S] [BUDGET_S]
//
// MODE: cat (read the bytes, the I/O limit), readgraph (talvisk's ReadGraph), talvisk,
// lemon, boost (the matching alone; the graph is read once, before the clock starts),
// lemoncall (LEMON's read, build and match on the clock, one run, match_peak_mb the peak
// above the process before reading), procedure (a plain counting rendering of talvisk's
// procedure: its work counters).
// A run that exceeds TIMEOUT_S seconds ends the process with status=timeout; no new run starts
// once the runs so far have taken BUDGET_S seconds, so slow cases keep at least one sample.
#include <fcntl.h>
#include <lemon/matching.h>
#include <lemon/smart_graph.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/max_cardinality_matching.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/matching/procedure_counts.h"
#include "matching/graph.h"
#include "matching/graph_file.h"
#include "matching/max_cardinality_matching.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* g_mode = "";
// Work done so far by the counting rendering, reported even when the time-out stops it.
const talvisk_bench::WorkCounts* g_counts = nullptr;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Resident and peak resident set of this process, in MB (10^6 bytes).
double StatusField(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    double kb = -1;
    const size_t len = std::strlen(key);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, key, len) == 0) {
            kb = std::atof(line + len + 1);
            break;
        }
    }
    std::fclose(f);
    return kb * 1024.0 / 1e6;
}
double RssMb() { return StatusField("VmRSS"); }
double PeakMb() { return StatusField("VmHWM"); }
// Lets the next PeakMb() see only what comes after this point.
void ResetPeak() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) return;
    std::fputs("5", f);
    std::fclose(f);
}

std::string CountFields(const talvisk_bench::WorkCounts& c) {
    char text[512];
    std::snprintf(
        text, sizeof text,
        " searches=%lld failed=%lld edges_scanned=%lld labelled=%lld label_by_edge=%lld "
        "fruitful=%lld find_edge_steps=%lld flag_steps=%lld queue_pass_steps=%lld "
        "reset_slots=%lld rematch_calls=%lld greedy_steps=%lld",
        static_cast<long long>(c.searches), static_cast<long long>(c.failed_searches),
        static_cast<long long>(c.edges_scanned), static_cast<long long>(c.vertices_labelled),
        static_cast<long long>(c.label_by_edge), static_cast<long long>(c.label_by_edge_fruitful),
        static_cast<long long>(c.find_edge_steps), static_cast<long long>(c.flag_steps),
        static_cast<long long>(c.queue_pass_steps), static_cast<long long>(c.reset_slots),
        static_cast<long long>(c.rematch_calls), static_cast<long long>(c.greedy_steps));
    return text;
}

// Not async-signal-safe in general, but the process ends here and the main flow is only
// computing: good enough for a benchmark's last words.
extern "C" void OnTimeout(int) {
    char msg[640];
    const int len = std::snprintf(msg, sizeof msg, "mode=%s status=timeout%s\n", g_mode,
                                  g_counts != nullptr ? CountFields(*g_counts).c_str() : "");
    if (len > 0) {
        ssize_t ignored = write(STDOUT_FILENO, msg, static_cast<size_t>(len));
        (void)ignored;
    }
    _exit(0);
}

void ArmTimer(double seconds) {
    itimerval t{};
    t.it_value.tv_sec = static_cast<time_t>(seconds);
    t.it_value.tv_usec =
        static_cast<suseconds_t>((seconds - static_cast<double>(t.it_value.tv_sec)) * 1e6);
    setitimer(ITIMER_REAL, &t, nullptr);
}
void DisarmTimer() {
    itimerval t{};
    setitimer(ITIMER_REAL, &t, nullptr);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t k = v.size();
    return k % 2 == 1 ? v[k / 2] : 0.5 * (v[k / 2 - 1] + v[k / 2]);
}

long long FileBytes(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The bytes of the file into buf, which must already hold the whole file, in large reads.
// False when the file cannot be read or does not fit.
bool ReadBytes(const char* path, std::vector<char>& buf) {
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return false;
    size_t used = 0;
    for (;;) {
        const size_t want = std::min<size_t>(buf.size() - used, 16u << 20);
        if (want == 0) break;
        const ssize_t got = read(fd, buf.data() + used, want);
        if (got <= 0) {
            close(fd);
            return got == 0;
        }
        used += static_cast<size_t>(got);
    }
    close(fd);
    return true;
}

// Streams a type-U file with the reader's rules (records of integers, the rest of each
// record's line dropped, an edge kept only from its lower endpoint's record) and hands each
// kept edge, 0-based, to add(u, v). Peers get exactly the edges that ReadGraph keeps. A pointer
// walks large blocks (a NUL after the data stops every scan): LEMON brings no reader of its
// own, and a slow stand-in would flatter the ratio of the timed call.
class UStream {
  public:
    explicit UStream(const char* path) : fd_(open(path, O_RDONLY)), buf_(kBlock + 1) {
        p_ = end_ = buf_.data();
        *end_ = 0;
    }
    ~UStream() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    template <typename OnHeader, typename AddEdge>
    bool Read(int32_t* n, int64_t* m, OnHeader on_header, AddEdge add) {
        long long v[4];
        if (!Int(&v[0]) || !Int(&v[1])) return false;
        SkipBlank();
        if (*p_ != 'U' && *p_ != 'u') return false;
        DropLine();
        *n = static_cast<int32_t>(v[0]);
        *m = v[1];
        if (*n < 0) return false;
        on_header(*n, *m);
        for (int32_t i = 1; i <= *n; ++i) {
            for (auto& x : v)
                if (!Int(&x)) return false;
            DropLine();
            for (long long j = 0; j < v[0]; ++j) {
                long long to, w;
                if (!Int(&to) || !Int(&w)) return false;
                DropLine();
                if (i < to && to <= *n) add(i - 1, static_cast<int32_t>(to - 1));
            }
        }
        return true;
    }

  private:
    static constexpr size_t kBlock = 1 << 20;
    static constexpr size_t kLine = 256;  // every number and its blanks lie within this much

    void Ensure() {
        if (static_cast<size_t>(end_ - p_) >= kLine || eof_) return;
        const size_t rest = static_cast<size_t>(end_ - p_);
        std::memmove(buf_.data(), p_, rest);
        p_ = buf_.data();
        end_ = p_ + rest;
        const ssize_t got = read(fd_, end_, kBlock - rest);
        if (got <= 0)
            eof_ = true;
        else
            end_ += got;
        *end_ = 0;
    }
    void SkipBlank() {
        Ensure();
        while (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r' || *p_ == '\v' ||
               *p_ == '\f')
            ++p_;
    }
    bool Int(long long* out) {
        SkipBlank();
        bool negative = false;
        if (*p_ == '-' || *p_ == '+') negative = *p_++ == '-';
        if (*p_ < '0' || *p_ > '9') return false;
        long long x = 0;
        while (*p_ >= '0' && *p_ <= '9') x = x * 10 + (*p_++ - '0');
        *out = negative ? -x : x;
        return true;
    }
    void DropLine() {
        for (;;) {
            Ensure();
            while (p_ < end_ && *p_ != '\n') ++p_;
            if (p_ < end_) {
                ++p_;
                return;
            }
            if (eof_) return;
        }
    }

    int fd_;
    std::vector<char> buf_;
    char* p_;
    char* end_;
    bool eof_ = false;
};

// FNV-1a over mate slots 1..n, to compare mate tables across processes.
std::string MatesDigest(const std::vector<int32_t>& mates) {
    uint64_t digest = 1469598103934665603ull;
    for (size_t v = 1; v < mates.size(); ++v)
        digest = (digest ^ static_cast<uint32_t>(mates[v])) * 1099511628211ull;
    char hex[32];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    return hex;
}

struct Result {
    long long cardinality = -1;
    std::vector<double> times;
    double graph_mb = 0;       // resident growth from reading the graph
    double match_peak_mb = 0;  // resident peak above the loaded graph, during the matching
    std::string extra;
};

void Print(const char* path, int32_t n, int64_t m, const Result& r) {
    std::printf(
        "mode=%s file=%s n=%d m=%lld status=ok card=%lld median_s=%.6f min_s=%.6f reps=%zu "
        "graph_mb=%.1f match_peak_mb=%.1f peak_mb=%.1f%s\n",
        g_mode, path, n, static_cast<long long>(m), r.cardinality, Median(r.times),
        *std::min_element(r.times.begin(), r.times.end()), r.times.size(), r.graph_mb,
        r.match_peak_mb, PeakMb(), r.extra.c_str());
}

struct Limits {
    int reps = 5;
    double timeout = 60;
    double budget = 60;
};

// Runs body() up to reps times, each under the time-out, while the budget lasts.
template <typename Body>
void Repeat(const Limits& lim, Result& r, Body body) {
    const int reps = lim.reps;
    const double timeout = lim.timeout, budget = lim.budget;
    double used = 0;
    for (int k = 0; k < reps; ++k) {
        ArmTimer(timeout);
        const auto t0 = Clock::now();
        body();
        const auto t1 = Clock::now();
        DisarmTimer();
        r.times.push_back(Seconds(t0, t1));
        used += r.times.back();
        if (used > budget) break;
    }
}

// The buffer is allocated and touched before the clock starts: the figure is the copy out of
// the page cache and nothing else.
int RunCat(const char* path, const Limits& lim) {
    const long long bytes = FileBytes(path);
    std::vector<char> buf(static_cast<size_t>(bytes));
    if (!ReadBytes(path, buf)) return 1;  // warms the cache
    Result r;
    for (int k = 0; k < lim.reps; ++k) {
        const auto t0 = Clock::now();
        ReadBytes(path, buf);
        r.times.push_back(Seconds(t0, Clock::now()));
    }
    const double mb = static_cast<double>(bytes) / 1e6;
    r.extra = " bytes=" + std::to_string(bytes) + " mb_s=" + std::to_string(mb / Median(r.times));
    Print(path, 0, 0, r);
    return 0;
}

// ReadGraph from a warm cache, the graph released between runs.
int RunReadGraph(const char* path, const Limits& lim) {
    const long long bytes = FileBytes(path);
    {
        std::vector<char> warm(static_cast<size_t>(bytes));
        ReadBytes(path, warm);
    }
    Result r;
    int32_t n = 0;
    int64_t edges = 0;
    const double base = RssMb();
    talvisk::GraphPtr kept;
    double used = 0;
    for (int k = 0; k < lim.reps && used <= lim.budget; ++k) {
        kept.reset();  // the release is not part of reading
        std::string error;
        ArmTimer(lim.timeout);
        const auto t0 = Clock::now();
        kept.reset(talvisk::ReadGraph(&n, path, &error));
        const auto t1 = Clock::now();
        DisarmTimer();
        if (!kept) {
            std::fprintf(stderr, "%s", error.c_str());
            return 1;
        }
        r.times.push_back(Seconds(t0, t1));
        used += r.times.back();
        r.graph_mb = RssMb() - base;
    }
    edges = talvisk::EdgeCount(kept.get());
    const double mb = static_cast<double>(bytes) / 1e6;
    r.extra = " bytes=" + std::to_string(bytes) + " mb_s=" + std::to_string(mb / Median(r.times));
    Print(path, n, edges, r);
    return 0;
}

int RunTalvisk(const char* path, const Limits& lim) {
    const double base = RssMb();
    int32_t n = 0;
    std::string error;
    talvisk::GraphPtr g(talvisk::ReadGraph(&n, path, &error));
    if (!g) {
        std::fprintf(stderr, "%s", error.c_str());
        return 1;
    }
    Result r;
    r.graph_mb = RssMb() - base;
    const int64_t edges = talvisk::EdgeCount(g.get());
    std::vector<int32_t> mates;
    const double before = RssMb();
    ResetPeak();
    Repeat(lim, r, [&] {
        talvisk::MatchingFault fault = talvisk::MatchingFault::None;
        talvisk::MateTable mate = talvisk::MaxCardinalityMatching(g.get(), &fault);
        if (!mate) {
            std::printf("mode=talvisk file=%s status=fault fault=%s\n", path,
                        fault == talvisk::MatchingFault::OutOfMemory ? "out-of-memory"
                        : fault == talvisk::MatchingFault::BadGraph  ? "bad-graph"
                                                                     : "none");
            std::exit(1);
        }
        if (mates.empty()) mates.assign(mate.get(), mate.get() + n + 1);
    });
    r.match_peak_mb = PeakMb() - before;

    // The matching must be one: symmetric, and every pair an edge of the graph.
    long long matched = 0;
    for (int32_t v = 1; v <= n; ++v) {
        const int32_t w = mates[static_cast<size_t>(v)];
        if (w == 0) continue;
        if (w < 1 || w > n || mates[static_cast<size_t>(w)] != v ||
            talvisk::LocateEdge(g.get(), v, w) == nullptr) {
            std::printf("mode=talvisk file=%s status=invalid vertex=%d mate=%d\n", path, v, w);
            return 1;
        }
        ++matched;
    }
    r.cardinality = matched / 2;
    r.extra = " mates_fnv=" + MatesDigest(mates);
    Print(path, n, edges, r);
    return 0;
}

// The file into LEMON's SmartGraph, space reserved from the header; false, with a message, when
// it cannot be read.
bool ReadSmartGraph(const char* path, lemon::SmartGraph* g, int32_t* n, int64_t* kept) {
    int64_t m = 0;
    UStream in(path);
    const bool ok =
        in.ok() && in.Read(
                       n, &m,
                       [&](int32_t count, int64_t edges) {
                           g->reserveNode(count);
                           g->reserveEdge(static_cast<int>(std::min<int64_t>(edges, INT32_MAX)));
                           for (int32_t v = 0; v < count; ++v) g->addNode();
                       },
                       [&](int32_t u, int32_t v) {
                           g->addEdge(g->nodeFromId(u), g->nodeFromId(v));
                           ++*kept;
                       });
    if (!ok) std::fprintf(stderr, "cannot read %s\n", path);
    return ok;
}

int RunLemon(const char* path, const Limits& lim) {
    const double base = RssMb();
    lemon::SmartGraph g;
    int32_t n = 0;
    int64_t kept = 0;
    if (!ReadSmartGraph(path, &g, &n, &kept)) return 1;
    Result r;
    r.graph_mb = RssMb() - base;
    const double before = RssMb();
    ResetPeak();
    Repeat(lim, r, [&] {
        lemon::MaxMatching<lemon::SmartGraph> mm(g);
        mm.run();
        r.cardinality = mm.matchingSize();
    });
    r.match_peak_mb = PeakMb() - before;
    Print(path, n, kept, r);
    return 0;
}

// LEMON as a caller with only the file would use it: read, build and match on the clock, the
// peak above what the process held before reading. One run per process, so each run's peak is
// its own.
int RunLemonCall(const char* path, const Limits& lim) {
    const double base = RssMb();
    ResetPeak();
    Result r;
    int32_t n = 0;
    int64_t kept = 0;
    ArmTimer(lim.timeout);
    const auto t0 = Clock::now();
    lemon::SmartGraph g;
    if (!ReadSmartGraph(path, &g, &n, &kept)) return 1;
    lemon::MaxMatching<lemon::SmartGraph> mm(g);
    mm.run();
    r.cardinality = mm.matchingSize();
    r.times.push_back(Seconds(t0, Clock::now()));
    DisarmTimer();
    r.match_peak_mb = PeakMb() - base;
    Print(path, n, kept, r);
    return 0;
}

int RunBoost(const char* path, const Limits& lim) {
    using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
    using BoostVertex = boost::graph_traits<BoostGraph>::vertex_descriptor;
    const double base = RssMb();
    BoostGraph g;
    int32_t n = 0;
    int64_t m = 0, kept = 0;
    UStream in(path);
    const bool ok =
        in.ok() &&
        in.Read(
            &n, &m, [&](int32_t count, int64_t) { g = BoostGraph(static_cast<size_t>(count)); },
            [&](int32_t u, int32_t v) {
                boost::add_edge(static_cast<BoostVertex>(u), static_cast<BoostVertex>(v), g);
                ++kept;
            });
    if (!ok) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    Result r;
    r.graph_mb = RssMb() - base;
    const double before = RssMb();
    ResetPeak();
    Repeat(lim, r, [&] {
        std::vector<BoostVertex> mate(static_cast<size_t>(n));
        boost::edmonds_maximum_cardinality_matching(g, &mate[0]);
        r.cardinality = static_cast<long long>(boost::matching_size(g, &mate[0]));
    });
    r.match_peak_mb = PeakMb() - before;
    Print(path, n, kept, r);
    return 0;
}

// The counting rendering of talvisk's procedure: one run, its counters and its mate table's
// digest, which the optimised matching's must equal.
int RunProcedure(const char* path, const Limits& lim) {
    talvisk_bench::InsertedEdges input;
    int64_t m = 0;
    UStream in(path);
    const bool ok =
        in.ok() && in.Read(
                       &input.n, &m,
                       [&](int32_t, int64_t edges) {
                           input.edges.reserve(static_cast<size_t>(std::max<int64_t>(edges, 0)));
                       },
                       [&](int32_t u, int32_t v) {
                           input.edges.push_back({u, v});
                       });
    if (!ok) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    talvisk_bench::WorkCounts counts;
    g_counts = &counts;
    Result r;
    std::vector<int32_t> mates;
    Limits once = lim;
    once.reps = 1;
    Repeat(once, r, [&] { mates = talvisk_bench::RunProcedure(input, &counts); });
    g_counts = nullptr;
    long long matched = 0;
    for (int32_t v = 1; v <= input.n; ++v) matched += mates[static_cast<size_t>(v)] != 0;
    r.cardinality = matched / 2;
    r.extra = " mates_fnv=" + MatesDigest(mates) + CountFields(counts);
    Print(path, input.n, static_cast<int64_t>(input.edges.size()), r);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s cat|readgraph|talvisk|lemon|lemoncall|boost|procedure FILE [REPS] "
                     "[TIMEOUT_S] [BUDGET_S]\n",
                     argv[0]);
        return 2;
    }
    g_mode = argv[1];
    const char* path = argv[2];
    Limits lim;
    if (argc > 3) lim.reps = std::max(1, std::atoi(argv[3]));
    if (argc > 4) lim.timeout = std::atof(argv[4]);
    lim.budget = argc > 5 ? std::atof(argv[5]) : lim.timeout;
    signal(SIGALRM, OnTimeout);
    if (FileBytes(path) < 0) {
        std::fprintf(stderr, "no file %s\n", path);
        return 1;
    }
    const std::string mode = g_mode;
    if (mode == "cat") return RunCat(path, lim);
    if (mode == "readgraph") return RunReadGraph(path, lim);
    if (mode == "talvisk") return RunTalvisk(path, lim);
    if (mode == "lemon") return RunLemon(path, lim);
    if (mode == "lemoncall") return RunLemonCall(path, lim);
    if (mode == "boost") return RunBoost(path, lim);
    if (mode == "procedure") return RunProcedure(path, lim);
    std::fprintf(stderr, "unknown mode %s\n", g_mode);
    return 2;
}

// The graph records read on worker threads against the serial reader: every sink call, the
// count, the message, with pieces cut at every kind of place. A sink that records its calls
// also tells whether the threaded reading held to the end or handed over to the serial one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "matching/edge_file.h"
#include "matching/graph_file.h"
#include "matching/graph_records.h"
#include "matching/parallel_lines.h"
#include "tests/toolkit/graph_file_cases.h"
#include "tests/toolkit/scratch_files.h"

namespace talvisk {
namespace {

using toolkit_test::Scratch;

using Call = std::tuple<char, int32_t, int32_t, int32_t, int32_t>;

// Every call in order; Reset forgets them, as a real sink forgets what it held.
class RecordingSink {
  public:
    // With the default null the sink just records. Given a flag, Vertex raises it when the first
    // pass reaches the middle. The pointer isn't owned, so the flag must outlive the sink.
    explicit RecordingSink(volatile int* stop_at_half = nullptr) : stop_(stop_at_half) {}
    bool Start(int32_t n) {
        // Kept so that Vertex can tell the halfway vertex. Reset leaves it alone, and the next
        // Start overwrites it.
        n_ = n;
        // The letter tells the kind of call and unused slots hold 0, so comparing two lists
        // compares kinds, order and arguments at once.
        calls.emplace_back('S', n, 0, 0, 0);
        return true;
    }
    void Vertex(int32_t i, int32_t label, int32_t x, int32_t y) {
        // Raises the stop flag halfway through the first pass, as Ctrl-C would.
        if (stop_ != nullptr && resets == 0 && i == n_ / 2)
            __atomic_store_n(stop_, 1, __ATOMIC_RELAXED);
        // Recorded after the flag goes up, so the halfway vertex itself still appears among the
        // calls.
        calls.emplace_back('V', i, label, x, y);
    }
    bool Edge(int32_t i, int32_t to, int32_t weight) {
        calls.emplace_back('E', i, to, weight, 0);
        // The recorder accepts whatever it is given, so a failed reading comes from the reader and
        // not from the sink.
        return true;
    }
    void VertexDone(int32_t i) { calls.emplace_back('D', i, 0, 0, 0); }
    bool Finish() {
        calls.emplace_back('F', 0, 0, 0, 0);
        return true;
    }
    // Clearing leaves just the last pass for the comparison, while the counter keeps the evidence
    // that an earlier pass was given up.
    void Reset() {
        calls.clear();
        ++resets;
    }

    std::vector<Call> calls;
    // 0 after a threaded reading means no handover to the serial reader; ExpectSameAsSerial allows
    // at most 1.
    int resets = 0;

  private:
    volatile int* stop_;
    int32_t n_ = 0;
};

// What one reading left behind. count starts at -7, so a reader that leaves it unset can be told
// from one that stores a count.
struct Outcome {
    bool ok = false;
    int32_t count = -7;
    std::string error;
    std::vector<Call> calls;
    int resets = 0;
};

// The reference for the comparisons; ExpectSameAsSerial also checks that this plan causes no
// Reset.
ReadingPlan Serial() { return ReadingPlan{}; }

// min_bytes of 0 lets even a file of a few dozen bytes go to the threads. With a higher limit the
// small tables could be read serially, and comparing them would show nothing.
ReadingPlan Threaded(int workers, size_t piece_bytes) {
    ReadingPlan plan;
    plan.workers = workers;
    plan.piece_bytes = piece_bytes;
    plan.min_bytes = 0;
    return plan;
}

// stop goes to the reader as its stop flag in either case. stop_at_half also hands it to the sink,
// which then raises it from inside the reading; with a null stop it has no effect.
Outcome Read(const std::string& path, const ReadingPlan& plan, volatile int* stop = nullptr,
             bool stop_at_half = false) {
    Outcome o;
    RecordingSink sink(stop_at_half ? stop : nullptr);
    o.ok = ReadGraphRecords(&o.count, path.c_str(), stop, &sink, &o.error, plan);
    o.calls = std::move(sink.calls);
    o.resets = sink.resets;
    return o;
}

// The threaded outcome for several plans, each the serial one; returns how many plans kept
// the threaded reading to the end.
int ExpectSameAsSerial(const std::string& path) {
    SCOPED_TRACE(path);
    const Outcome serial = Read(path, Serial());
    EXPECT_EQ(serial.resets, 0);
    int held = 0;
    // Pieces of 1, 2, 3 and 7 bytes are shorter than many lines and put cuts inside numbers and
    // line ends, while 64 and 4096 hold a small table file whole. With six plans the result runs
    // from 0 to 6.
    for (const ReadingPlan& plan : {Threaded(1, 1), Threaded(3, 2), Threaded(2, 3), Threaded(3, 7),
                                    Threaded(4, 64), Threaded(2, 4096)}) {
        SCOPED_TRACE("workers " + std::to_string(plan.workers) + ", pieces of " +
                     std::to_string(plan.piece_bytes));
        const Outcome threaded = Read(path, plan);
        EXPECT_EQ(threaded.ok, serial.ok);
        EXPECT_EQ(threaded.count, serial.count);
        EXPECT_EQ(threaded.error, serial.error);
        // After a handover Reset has dropped the calls of the threaded pass, so this compares what
        // the sink finally holds, not what it saw on the way.
        EXPECT_EQ(threaded.calls, serial.calls);
        EXPECT_LE(threaded.resets, 1);
        // Adds 1 for a plan whose reading needed no Reset.
        held += threaded.resets == 0;
    }
    return held;
}

TEST(ParallelReading, SameAsSerialOnTheTablesAndTheCorpus) {
    // Runs on through both tables, so their scratch files get different numbers. The number of
    // plans that held is ignored here, as these files may rightly fall back.
    int index = 0;
    for (const auto& c : graph_file_cases::LenientFiles()) {
        ExpectSameAsSerial(Scratch("lenient" + std::to_string(index++) + ".u", c.text));
    }
    for (const auto& c : graph_file_cases::MalformedFiles()) {
        ExpectSameAsSerial(Scratch("malformed" + std::to_string(index++) + ".u", c.text));
    }
    for (const auto& entry : std::filesystem::directory_iterator(GRAPH_FILE_CORPUS)) {
        ExpectSameAsSerial(entry.path().string());
    }
}

// Lines the serial reader takes on its fast path are read on the threads; every other kind
// sends the reading back to the serial reader, with its message and line.
TEST(ParallelReading, RegularLinesStayThreadedAndTheRestFallsBack) {
    // Four vertices in 52 bytes. Vertex 1 has two neighbours, label 7 and position (-1, 3); its
    // edges go to 2 with weight 5 and to 3 with weight -6. Vertex 2 has one edge, to 3 with weight
    // 9, and vertices 3 and 4 have none.
    const std::string regular = "4 3 U\n2 7 -1 3\n2 5\n3 -6\n1 0 0 0\n3 9\n0 1 1 1\n0 0 0 0\n";
    struct Case {
        const char* what;
        std::string text;
        bool threaded;
    };
    // Longer than the largest piece of 4096 bytes, so no piece can hold this line whole.
    const std::string long_rest(5000, 'x');
    // The cuts follow from the bytes of the regular text: substr(6) drops the header "4 3 U\n",
    // one byte less loses the final newline, and eight bytes less lose the record of vertex 4. In
    // the ten-digit case the value is still 5, so it is the length of the field that forces the
    // fallback.
    const std::vector<Case> cases = {
        {"plain", regular, true},
        {"header over two lines", "4 3\nU\n" + regular.substr(6), true},
        {"rests of lines",
         "4 3 U\n2 7 -1 3 L\n2 5 L\n3 -6 9 9 9\n1 0 0 0\n3 9 x\n0 1 1 1\n0 0 0 0\n", true},
        {"a long rest",
         "4 3 U\n2 7 -1 3 " + long_rest + "\n2 5\n3 -6\n1 0 0 0\n3 9\n0 1 1 1\n0 0 0 0\n", true},
        {"CR LF and a minus between digits",
         "4 3 U\r\n2 7 -1 3\r\n2 5\r\n3-6\r\n1 0 0 0\r\n3 9\r\n"
         "0 1 1 1\r\n0 0 0 0\r\n",
         true},
        {"nine digits",
         "4 3 U\n2 7 -1 3\n2 999999999\n3 -999999999\n1 0 0 0\n3 9\n0 1 1 1\n0 0 0 0\n", true},
        {"junk after the last record", regular + "junk\n7", true},
        {"ten digits", "4 3 U\n2 7 -1 3\n2 0000000005\n3 -6\n1 0 0 0\n3 9\n0 1 1 1\n0 0 0 0\n",
         false},
        {"out of range", "4 3 U\n2 7 -1 3\n2 5\n3 -2147483649\n1 0 0 0\n3 9\n0 1 1 1\n0 0 0 0\n",
         false},
        {"plus sign", "4 3 U\n2 7 -1 3\n2 +5\n3 -6\n1 0 0 0\n3 9\n0 1 1 1\n0 0 0 0\n", false},
        {"record over two lines", "4 3 U\n2 7 -1\n3\n2 5\n3 -6\n1 0 0 0\n3 9\n0 1 1 1\n0 0 0 0\n",
         false},
        {"tab", "4 3 U\n2 7 -1 3\n2\t5\n3 -6\n1 0 0 0\n3 9\n0 1 1 1\n0 0 0 0\n", false},
        {"blank line", "4 3 U\n2 7 -1 3\n\n2 5\n3 -6\n1 0 0 0\n3 9\n0 1 1 1\n0 0 0 0\n", false},
        {"not a number", "4 3 U\n2 7 -1 3\n2 5\n3 -6\n1 0 0 0\nx 9\n0 1 1 1\n0 0 0 0\n", false},
        {"neighbour above n", "4 3 U\n2 7 -1 3\n2 5\n3 -6\n1 0 0 0\n5 9\n0 1 1 1\n0 0 0 0\n",
         false},
        {"no final newline", regular.substr(0, regular.size() - 1), false},
        {"early end", regular.substr(0, regular.size() - 8), false},
        {"many neighbours claimed", "4 3 U\n2000000000 7 -1 3\n2 5\n3 -6\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int held = ExpectSameAsSerial(Scratch("kinds.u", c.text));
        // Pieces shorter than a long rest cannot reach its line's end.
        const bool long_rest_case = c.what == std::string("a long rest");
        if (!c.threaded) {
            // Not one of the six plans may hold: each has to hand over, which also shows that the
            // threads did try the file.
            EXPECT_EQ(held, 0);
        } else if (long_rest_case) {
            // How many plans hold depends on their piece sizes, so one is enough.
            EXPECT_GT(held, 0);
        } else {
            // The number of plans in ExpectSameAsSerial; a plan added there changes this 6 and the
            // one in the generated-files test.
            EXPECT_EQ(held, 6);
        }
    }
}

// A regular file as the generators write it, every kind of neighbour among its records.
std::string RegularFile(std::mt19937* random, int32_t n) {
    // Gives 0 to bound - 1, so bound must be positive.
    auto pick = [random](int bound) { return static_cast<int>((*random)() % bound); };
    // The edge count is written as 0 whatever neighbours follow; the tests expect the threads to
    // read such a file to its end all the same.
    std::string text = std::to_string(n) + " 0 U\n";
    for (int32_t i = 1; i <= n; ++i) {
        // 0 to 5 neighbours, 2.5 on average. With the record's own line that makes 3.5 lines a
        // vertex, the figure behind the line range in the stop test.
        const int k = pick(6);
        // The label stays below 1000000000 and so has at most nine digits; a tenth would send the
        // file to the serial reader.
        text += std::to_string(k) + " " + std::to_string(pick(1000000000)) + " " +
                std::to_string(-pick(100)) + " " + std::to_string(i) + "\n";
        for (int r = 0; r < k; ++r) {
            // The neighbour runs from 0 to n, so zeros, loops, repeats and both directions turn
            // up, but nothing above n, which would cause a fallback. Weights run from -1000 to
            // 999.
            text += std::to_string(pick(n + 1)) + " " + std::to_string(pick(2000) - 1000) + "\n";
        }
    }
    return text;
}

TEST(ParallelReading, SameAsSerialOnGeneratedFilesCutAnywhere) {
    // A fixed seed gives the same files on each run, so a failure can be repeated.
    std::mt19937 random(13);
    for (int round = 0; round < 12; ++round) {
        const std::string text = RegularFile(&random, 1 + static_cast<int32_t>(random() % 300));
        EXPECT_EQ(ExpectSameAsSerial(Scratch("generated.u", text)), 6);
        // Can be 0, which leaves an empty file. A cut may fall inside a record or a number, so no
        // fixed count of held plans is expected.
        const size_t cut = random() % text.size();
        ExpectSameAsSerial(Scratch("generated_cut.u", text.substr(0, cut)));
        std::string damaged = text;
        // Picks one of seven characters: a letter, tab, blank, newline, the two signs or a digit.
        // The file may stay valid, for example when a 0 replaces a 0, so again just the agreement
        // is checked.
        damaged[random() % text.size()] = "x\t \n-+0"[random() % 7];
        ExpectSameAsSerial(Scratch("generated_damaged.u", damaged));
    }
}

// The matching's own sink, which must forget the edges of a reading given up half way.
TEST(ParallelReading, EdgeSequenceAfterALateFaultIsTheSerialOne) {
    std::mt19937 random(17);
    const std::string text = RegularFile(&random, 4999);
    const std::string clean = Scratch("late.u", text);
    // One vertex more, whose only neighbour lies above the count.
    const std::string late = Scratch(
        "late_fault.u", "5000 0 U\n" + text.substr(text.find('\n') + 1) + "1 0 0 0\n5001 3\n");
    // The clean file checks the edges of a reading that succeeds, the late one the state left
    // after a fault in the last record.
    for (const std::string& path : {clean, late}) {
        SCOPED_TRACE(path);
        MatchingEdges serial, threaded;
        std::string serial_error, threaded_error;
        int32_t serial_count = 0, threaded_count = 0;
        const bool serial_ok = ReadMatchingEdges(&serial_count, path.c_str(), &serial,
                                                 &serial_error, nullptr, Serial());
        const bool threaded_ok = ReadMatchingEdges(&threaded_count, path.c_str(), &threaded,
                                                   &threaded_error, nullptr, Threaded(3, 999));
        EXPECT_EQ(threaded_ok, serial_ok);
        EXPECT_EQ(threaded_error, serial_error);
        EXPECT_EQ(threaded_count, serial_count);
        EXPECT_EQ(threaded.vertex_count, serial.vertex_count);
        // ends holds two numbers for an edge, so the ranges below have 2 * count entries;
        // differing counts end the test before the long vectors are compared.
        ASSERT_EQ(threaded.count, serial.count);
        EXPECT_EQ(std::vector<int32_t>(threaded.ends, threaded.ends + 2 * threaded.count),
                  std::vector<int32_t>(serial.ends, serial.ends + 2 * serial.count));
    }
}

// The store after a threaded reading: every vertex entry and every list, in order.
std::vector<int64_t> StoreContents(const std::string& path, const ReadingPlan& plan,
                                   std::string* error) {
    int32_t count = -1;
    GraphPtr g(ReadGraph(&count, path.c_str(), error, nullptr, plan));
    std::vector<int64_t> contents = {count};
    // A failed reading yields the count alone, so for the faulty file the comparison covers just
    // that, and the error text has to be compared separately.
    if (!g) return contents;
    for (int32_t v = 1; v <= VertexCount(g.get()); ++v) {
        const Vertex& vertex = g.get()[v];
        contents.insert(contents.end(), {vertex.degree, vertex.label, vertex.xpos, vertex.ypos});
        for (const HalfEdge* h = vertex.adj; h != nullptr; h = h->succ) {
            // The twin's target should be v itself; storing it checks the link between the two
            // halves as well as the list order.
            contents.insert(contents.end(), {h->to, h->weight, h->twin->to});
        }
    }
    return contents;
}

TEST(ParallelReading, StoreIsTheSerialOne) {
    std::mt19937 random(29);
    const std::string text = RegularFile(&random, 3000);
    const std::string clean = Scratch("store.u", text);
    const std::string late = Scratch(
        "store_fault.u", "3001 0 U\n" + text.substr(text.find('\n') + 1) + "1 0 0 0\n3002 3\n");
    for (const std::string& path : {clean, late}) {
        SCOPED_TRACE(path);
        std::string serial_error, threaded_error;
        const auto serial = StoreContents(path, Serial(), &serial_error);
        EXPECT_EQ(StoreContents(path, Threaded(3, 999), &threaded_error), serial);
        EXPECT_EQ(threaded_error, serial_error);
    }
}

TEST(ParallelReading, StopFlagEndsTheReadingAndTheNextOneWorks) {
    std::mt19937 random(19);
    const std::string path = Scratch("stopped.u", RegularFile(&random, 200000));
    volatile int stop = 0;
    const Outcome stopped = Read(path, Threaded(3, 4096), &stop, true);
    EXPECT_FALSE(stopped.ok);
    // An interruption must not be taken for an irregular line: a handover would start the whole
    // file again after the user asked to stop.
    EXPECT_EQ(stopped.resets, 0);
    // The line reached: vertex 100000's record is near line 350000 (3.5 lines a vertex), and
    // the reading stops within a piece of it.
    const std::string prefix = "ReadGraph: file " + path + ", line ";
    // Has to hold before the next step, which reads the number right behind the prefix.
    ASSERT_EQ(stopped.error.rfind(prefix, 0), 0u) << stopped.error;
    // atol stops at the colon after the digits.
    const long line = std::atol(stopped.error.c_str() + prefix.size());
    EXPECT_GT(line, 300000);
    EXPECT_LT(line, 400000);
    EXPECT_NE(stopped.error.find(": reading was interrupted\n"), std::string::npos)
        << stopped.error;

    // Lowered so that the second reading doesn't begin with a raised flag. Its sink gets no flag,
    // so nothing raises it again.
    stop = 0;
    const Outcome again = Read(path, Threaded(3, 4096), &stop);
    EXPECT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.resets, 0);
    EXPECT_EQ(again.calls, Read(path, Serial()).calls);
}

#if defined(__SANITIZE_THREAD__)
// A constant rather than an #if around the test keeps the test compiled in both builds.
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

// Ctrl-C from another thread while the workers run: the call ends soon after, with nothing.
TEST(ParallelReading, StopFromOutsideEndsTheCallPromptly) {
    // A plain read against the raiser's atomic store is a data race, which the sanitizer would
    // report.
    if (kUnderThreadSanitizer) GTEST_SKIP() << "the serial reader reads the flag plainly";
    std::mt19937 random(23);
    const std::string path = Scratch("stopped_outside.u", RegularFile(&random, 400000));
    // Different delays let the flag go up at different stages of the reading.
    for (int delay_ms : {0, 2, 10}) {
        volatile int stop = 0;
        MatchingEdges edges;
        std::string error;
        int32_t count = 0;
        // Written by the raiser and read here after join, which orders the two accesses without a
        // lock.
        std::chrono::steady_clock::time_point raised;
        std::thread raiser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            // Taken before the store, so the measured time covers the whole reaction to the flag.
            raised = std::chrono::steady_clock::now();
            __atomic_store_n(&stop, 1, __ATOMIC_RELAXED);
        });
        const bool ok =
            ReadMatchingEdges(&count, path.c_str(), &edges, &error, &stop, Threaded(4, 1 << 16));
        // Taken before join, so waiting for the raiser doesn't count. The join must also precede
        // the continue below, because destroying a joinable thread ends the program.
        const auto returned = std::chrono::steady_clock::now();
        raiser.join();
        if (ok) continue;  // a fast machine may finish first
        EXPECT_NE(error.find("reading was interrupted"), std::string::npos) << error;
        // An interrupted reading must hand out no partial edge list.
        EXPECT_EQ(edges.ends, nullptr);
        EXPECT_LT(std::chrono::duration<double>(returned - raised).count(), 0.5);
    }
}

}  // namespace
}  // namespace talvisk

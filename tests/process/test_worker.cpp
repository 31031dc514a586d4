// The worker process: one process for request after request, a new one after a crash or a
// stop, and none of the host's files held open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "process/child_process.h"

namespace {

// The page faults of writing `megabytes` of fresh blocks.
long faultsOfWriting(int megabytes) {
    rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    constexpr size_t kBlock = size_t{8} << 20;
    std::vector<char*> blocks;
    for (int done = 0; done < megabytes; done += 8) {
        blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
        std::memset(blocks.back(), 1, kBlock);
    }
    getrusage(RUSAGE_SELF, &after);
    for (char* block : blocks) std::free(block);
    return after.ru_minflt - before.ru_minflt;
}

// "pid" answers with the worker's process id, "echo X" with X after a message "seen X",
// "abort" aborts after a word on stderr, "wait" waits for ever; "early X" and "early-exit X"
// answer X at once, and then go on for a second or end the worker; "write N" writes N MB and
// answers with the page faults that took.
std::string handle(const std::string& request, proc::ChildChannel& channel) {
    if (request == "pid") return std::to_string(getpid());
    if (request.rfind("write ", 0) == 0)
        return std::to_string(faultsOfWriting(std::stoi(request.substr(6))));
    if (request.rfind("early", 0) == 0) {
        channel.reply(request.substr(request.find(' ') + 1));
        channel.send("late");
        if (request.rfind("early-exit ", 0) == 0) _exit(7);
        sleep(1);
        return "dropped";
    }
    if (request.rfind("echo ", 0) == 0) {
        channel.send("seen " + request.substr(5));
        return request.substr(5);
    }
    if (request == "abort") {
        std::fputs("giving up here\n", stderr);
        std::abort();
    }
    for (;;) pause();
}

TEST(Worker, ServesRequestsInOneProcessAndStartsAnotherAfterACrash) {
    proc::Worker worker(handle);
    const proc::ChildOutcome first = worker.call("pid");
    ASSERT_TRUE(first.finished) << first.failure;
    EXPECT_NE(first.result, std::to_string(getpid()));

    std::string heard;
    proc::ChildWatch watch;
    watch.onMessage = [&heard](const std::string& m) { heard += m; };
    const proc::ChildOutcome echo = worker.call("echo hello", watch);
    ASSERT_TRUE(echo.finished);
    EXPECT_EQ(echo.result, "hello");
    EXPECT_EQ(heard, "seen hello");
    EXPECT_EQ(worker.call("pid").result, first.result);

    const proc::ChildOutcome crash = worker.call("abort");
    EXPECT_FALSE(crash.finished);
    EXPECT_FALSE(worker.running());
    EXPECT_EQ(crash.failure, "it stopped on signal 6 (Aborted): giving up here");
    const proc::ChildOutcome again = worker.call("pid");
    ASSERT_TRUE(again.finished);
    EXPECT_NE(again.result, first.result);
}

TEST(Worker, AnEarlyAnswerReturnsAtOnceAndWhatFollowsItReachesNoRequest) {
    proc::Worker worker(handle);
    const std::string pid = worker.call("pid").result;
    std::string heard;
    proc::ChildWatch watch;
    watch.onMessage = [&heard](const std::string& m) { heard += m + ";"; };
    const auto started = std::chrono::steady_clock::now();
    const proc::ChildOutcome early = worker.call("early soon", watch);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
    ASSERT_TRUE(early.finished) << early.failure;
    EXPECT_EQ(early.result, "soon");
    // The next request waits for the handler's end; its answer is its own.
    const proc::ChildOutcome next = worker.call("echo next", watch);
    ASSERT_TRUE(next.finished) << next.failure;
    EXPECT_EQ(next.result, "next");
    EXPECT_EQ(heard, "seen next;");
    EXPECT_EQ(worker.call("pid").result, pid);

    // A worker that ends after its answer is replaced before the next request goes out.
    const proc::ChildOutcome last = worker.call("early-exit bye");
    ASSERT_TRUE(last.finished) << last.failure;
    EXPECT_EQ(last.result, "bye");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const proc::ChildOutcome fresh = worker.call("pid");
    ASSERT_TRUE(fresh.finished) << fresh.failure;
    EXPECT_NE(fresh.result, pid);
}

TEST(Worker, ARequestInPiecesArrivesWholeAndOneCutShortFails) {
    proc::Worker worker(handle);
    const char* pieces[] = {"ec", "ho ", "in pieces"};
    proc::RequestSource request;
    request.size = 14;
    request.write = [&pieces](const proc::RequestSource::Put& put) {
        for (const char* piece : pieces)
            if (!put(piece, std::strlen(piece))) return false;
        return true;
    };
    const proc::ChildOutcome whole = worker.call(request);
    ASSERT_TRUE(whole.finished) << whole.failure;
    EXPECT_EQ(whole.result, "in pieces");
    // Short of its size or past it: the child, which would wait for the rest or read the
    // excess as the next request, is ended, and the next request goes to a new one.
    for (uint64_t size : {20, 10}) {
        request.size = size;
        const proc::ChildOutcome cut = worker.call(request);
        EXPECT_FALSE(cut.finished) << size;
        EXPECT_FALSE(worker.running()) << size;
        EXPECT_EQ(worker.call("echo after").result, "after") << size;
    }
}

// A handler that reads the request itself: its first byte says how many of the rest it reads
// and answers. A read past the request's end is refused (and the handler then reads what is
// left); a handler that leaves bytes unread ends the worker, whose next request goes to a new
// one.
TEST(Worker, AStreamedRequestIsReadInPiecesAndOneLeftUnreadEndsTheWorker) {
    proc::Worker worker{proc::Worker::StreamHandler(
        [](proc::RequestStream& in, proc::ChildChannel&) -> std::string {
            char count = 0;
            if (!in.read(&count, 1)) return "no count";
            std::string text(static_cast<size_t>(count), '?');
            if (!in.read(&text[0], text.size())) {
                const std::string shortBy = "short by " + std::to_string(count - in.left());
                std::string rest(in.left(), '?');
                return in.read(&rest[0], rest.size()) ? shortBy : "unreadable";
            }
            return text + "|" + std::to_string(getpid());
        })};
    auto call = [&worker](int count, const std::string& rest) {
        return worker.call(std::string(1, static_cast<char>(count)) + rest);
    };
    const proc::ChildOutcome whole = call(5, "hello");
    ASSERT_TRUE(whole.finished) << whole.failure;
    EXPECT_EQ(whole.result.substr(0, 6), "hello|");
    const std::string pid = whole.result.substr(6);
    const proc::ChildOutcome tooLong = call(9, "abc");
    ASSERT_TRUE(tooLong.finished) << tooLong.failure;
    EXPECT_EQ(tooLong.result, "short by 6");
    EXPECT_EQ(call(2, "ok").result, "ok|" + pid);

    const proc::ChildOutcome partly = call(2, "ok and more");
    EXPECT_FALSE(partly.finished);
    EXPECT_FALSE(worker.running());
    const proc::ChildOutcome fresh = call(3, "new");
    ASSERT_TRUE(fresh.finished) << fresh.failure;
    EXPECT_EQ(fresh.result.substr(0, 4), "new|");
    EXPECT_NE(fresh.result.substr(4), pid);
}

// A preparation starts the worker when none runs and is no request: the requests after it get
// their own answers, from the same process, also after a preparation nothing followed.
TEST(Worker, APreparationStartsTheWorkerAndLeavesTheRequestsTheirAnswers) {
    proc::Worker worker(handle);
    ASSERT_TRUE(worker.prepare(1 << 20));
    EXPECT_TRUE(worker.running());
    const std::string pid = worker.call("pid").result;
    ASSERT_FALSE(pid.empty());
    ASSERT_TRUE(worker.prepare(1 << 20));
    ASSERT_TRUE(worker.prepare(2 << 20));
    EXPECT_EQ(worker.call("echo once").result, "once");
    EXPECT_EQ(worker.call("pid").result, pid);
    // A dead worker is replaced by the preparation.
    EXPECT_FALSE(worker.call("abort").finished);
    ASSERT_TRUE(worker.prepare(1 << 20));
    const proc::ChildOutcome fresh = worker.call("pid");
    ASSERT_TRUE(fresh.finished) << fresh.failure;
    EXPECT_NE(fresh.result, pid);
    EXPECT_TRUE(worker.prepare(1 << 20));  // and one left unused when the worker ends
}

#if !defined(__SANITIZE_ADDRESS__)
// The memory a preparation makes ready is still at hand when the request comes: a request
// writing 48 MB faults a few pages instead of some 12,000. (AddressSanitizer's allocator holds
// freed blocks back, so there nothing is at hand.)
TEST(Worker, APreparedRequestFindsItsMemoryAtHand) {
    proc::Worker cold(handle);
    const long coldFaults = std::stol(cold.call("write 48").result);
    proc::Worker warm(handle);
    ASSERT_TRUE(warm.prepare(64 << 20));
    const long warmFaults = std::stol(warm.call("write 48").result);
    EXPECT_GT(coldFaults, 10000);
    EXPECT_LT(warmFaults, coldFaults / 10);
}
#endif

TEST(Worker, AStopEndsTheRequestAndTheNextOneWorks) {
    proc::Worker worker(handle);
    int polls = 0;
    proc::ChildWatch watch;
    watch.pollMilliseconds = 5;
    watch.stopRequested = [&polls] { return ++polls > 3; };
    const proc::ChildOutcome stopped = worker.call("wait", watch);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.finished);
    EXPECT_FALSE(worker.running());
    EXPECT_TRUE(worker.call("echo again").finished);
}

// A gentle stop: the child gets the stop signal and may still answer within the grace; one
// that ignores it, or dies of it, is ended as after a plain stop.
volatile sig_atomic_t signalled = 0;
void noteSignal(int) { signalled = 1; }

std::string handleGently(const std::string& request, proc::ChildChannel& channel) {
    signal(SIGUSR1, request == "answer" ? noteSignal : request == "ignore" ? SIG_IGN : SIG_DFL);
    channel.send("ready");
    if (request == "answer") {
        while (!signalled) pause();
        return "kept";
    }
    for (;;) pause();
}

TEST(Worker, AGentleStopGetsTheAnswerOrEndsTheChildAfterTheGrace) {
    proc::Worker worker(handleGently);
    bool ready = false;
    proc::ChildWatch watch;
    watch.pollMilliseconds = 5;
    watch.onMessage = [&ready](const std::string& message) { ready = message == "ready"; };
    watch.stopRequested = [&ready] { return ready; };
    watch.stopSignal = SIGUSR1;
    watch.stopGraceMilliseconds = 300;
    const proc::ChildOutcome kept = worker.call("answer", watch);
    EXPECT_TRUE(kept.finished) << kept.failure;
    EXPECT_TRUE(kept.stopSignalled);
    EXPECT_EQ(kept.result, "kept");
    EXPECT_TRUE(worker.running());
    for (const char* request : {"ignore", "die"}) {
        ready = false;
        const proc::ChildOutcome ended = worker.call(request, watch);
        EXPECT_TRUE(ended.stopped) << request << ": " << ended.failure;
        EXPECT_FALSE(ended.finished) << request;
        EXPECT_FALSE(worker.running()) << request;
    }
}

TEST(Worker, AForkOfTheOwnerStartsItsOwnAndLeavesTheOwnersAlone) {
    proc::Worker worker(handle);
    const std::string owners = worker.call("pid").result;
    const pid_t child = fork();
    if (child == 0) {
        const proc::ChildOutcome mine = worker.call("pid");
        const bool ok = mine.finished && mine.result != owners;
        worker.~Worker();  // as at this process's end: it may end only the worker it started
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(worker.running());
    EXPECT_EQ(worker.call("pid").result, owners);
}

TEST(Worker, HoldsNoneOfTheHostsFiles) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);  // without close-on-exec, as a host may open it
    proc::Worker worker(handle);
    ASSERT_TRUE(worker.call("pid").finished);
    close(fds[1]);
    // With the worker alive, the host's closing of the write end is the pipe's end.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    char c = 0;
    EXPECT_EQ(read(fds[0], &c, 1), 0);
    close(fds[0]);
}

// A host that keeps terminating signals for itself (Octave saves its session on them) still
// has a worker that ends on them.
TEST(Worker, EndsOnATerminatingSignalTheHostCatches) {
    struct sigaction caught = {}, before[2];
    caught.sa_handler = [](int) {};
    const int signals[2] = {SIGTERM, SIGHUP};
    for (int i = 0; i < 2; ++i) sigaction(signals[i], &caught, &before[i]);
    proc::Worker worker(handle);
    for (int sig : signals) {
        const proc::ChildOutcome pid = worker.call("pid");
        ASSERT_TRUE(pid.finished) << pid.failure;
        kill(std::stoi(pid.result), sig);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (kill(std::stoi(pid.result), 0) == 0 &&
               waitpid(std::stoi(pid.result), nullptr, WNOHANG) == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_NE(worker.call("pid").result, pid.result) << "signal " << sig;
    }
    for (int i = 0; i < 2; ++i) sigaction(signals[i], &before[i], nullptr);
}

}  // namespace

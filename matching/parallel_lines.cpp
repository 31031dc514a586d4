#include "matching/parallel_lines.h"

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <new>

#include "matching/text_io.h"

namespace talvisk {

namespace {

// How far past its piece a piece's last line may run; records are a few dozen bytes, so a
// longer line only sends the caller to the serial reader.
constexpr size_t kSlack = 4096;

int UsableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 1 : static_cast<int>(hardware);
}

}  // namespace

ReadingPlan DefaultReadingPlan() {
    ReadingPlan plan;
    const int processors = UsableProcessors();
    plan.workers = processors <= 1 ? 0 : std::min(4, processors - 1);
    return plan;
}

ParallelLines::ParallelLines(int fd, uint64_t start, uint64_t end, const ReadingPlan& plan,
                             const volatile int* stop)
    : fd_(fd),
      start_(start),
      end_(std::max(start, end)),
      plan_(plan),
      stop_(stop),
      piece_count_(static_cast<int64_t>((end_ - start_ + plan.piece_bytes - 1) /
                                        std::max<size_t>(plan.piece_bytes, 1))) {}

ParallelLines::~ParallelLines() {
    Abort();
    for (std::thread& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
}

bool ParallelLines::Start() {
    if (plan_.workers <= 0 || plan_.piece_bytes == 0) return false;
    // Two pieces a worker: one being tokenized while the caller works through the other.
    const size_t slot_count = 2 * static_cast<size_t>(plan_.workers);
    const size_t piece = plan_.piece_bytes;
    try {
        slots_.resize(slot_count);
        for (Slot& slot : slots_) {
            // One byte before the piece (the line break that may start it), the sentinel after.
            slot.text.reset(new (std::nothrow) char[piece + kSlack + 2]);
            slot.counts.reset(new (std::nothrow) uint8_t[piece]);
            // Each number takes a digit and the character after it.
            slot.numbers.reset(new (std::nothrow) int32_t[(piece + kSlack) / 2 + 2 * kMostNumbers]);
            if (!slot.text || !slot.counts || !slot.numbers) return false;
        }
        workers_.reserve(static_cast<size_t>(plan_.workers));
    } catch (const std::exception&) {
        return false;
    }
    // The workers start with every signal blocked, so that the host's handlers (Ctrl-C) run
    // on its own threads, never in the middle of a worker.
    sigset_t all, previous;
    sigfillset(&all);
    const bool masked = pthread_sigmask(SIG_SETMASK, &all, &previous) == 0;
    bool started = true;
    try {
        for (int w = 0; w < plan_.workers; ++w) workers_.emplace_back([this] { Work(); });
    } catch (const std::exception&) {
        // No thread or no memory for one: the destructor joins those that started.
        Abort();
        started = false;
    }
    if (masked) pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return started;
}

bool ParallelLines::Stopped() const {
    return stop_ != nullptr && __atomic_load_n(stop_, __ATOMIC_RELAXED) != 0;
}

void ParallelLines::Abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = true;
    ready_.notify_all();
    free_.notify_all();
}

void ParallelLines::Work() {
    const auto slot_count = static_cast<int64_t>(slots_.size());
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        free_.wait(lock, [&] {
            return aborted_ || claimed_ >= piece_count_ || claimed_ < released_ + slot_count;
        });
        if (aborted_ || claimed_ >= piece_count_) return;
        const int64_t piece = claimed_++;
        Slot* slot = &slots_[static_cast<size_t>(piece % slot_count)];
        lock.unlock();
        if (Stopped()) {
            Abort();
            return;
        }
        const bool ok = Tokenize(piece, slot);
        lock.lock();
        slot->piece = piece;
        slot->failed = !ok;
        ready_.notify_all();
    }
}

bool ParallelLines::Tokenize(int64_t piece, Slot* slot) const {
    const uint64_t first = start_ + static_cast<uint64_t>(piece) * plan_.piece_bytes;
    const uint64_t last = std::min<uint64_t>(first + plan_.piece_bytes, end_);
    const uint64_t from = piece == 0 ? first : first - 1;
    const size_t want = static_cast<size_t>(last - from) + kSlack;
    char* const text = slot->text.get();
    size_t got = 0;
    while (got < want) {
        const ssize_t read = pread(fd_, text + got, want - got, static_cast<off_t>(from + got));
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return false;
        if (read == 0) break;
        got += static_cast<size_t>(read);
    }
    // The sentinel ends the last line's scans inside the buffer; a line that reaches it has
    // no newline within reach.
    char* const text_end = text + got;
    *text_end = '\n';
    const char* const limit = text + std::min<size_t>(got, static_cast<size_t>(last - from));
    const char* p = text;
    if (piece != 0) {
        // The piece's first line starts after the first line break at or after the byte
        // before it.
        const auto* newline =
            static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(limit - text)));
        p = newline == nullptr ? limit : newline + 1;
    }
    uint8_t* const counts = slot->counts.get();
    int32_t* numbers = slot->numbers.get();
    size_t lines = 0;
    while (p < limit) {
        int count = 0;
        while (count < kMostNumbers && TextReader::ParseOnLine(&p, &numbers[count])) ++count;
        while (*p != '\n') ++p;
        if (p == text_end) {
            counts[lines++] = 0;
            break;
        }
        counts[lines++] = static_cast<uint8_t>(count);
        numbers += count;
        ++p;
    }
    slot->lines = lines;
    return true;
}

bool ParallelLines::Next(const uint8_t** counts, size_t* lines, const int32_t** numbers) {
    const auto slot_count = static_cast<int64_t>(slots_.size());
    std::unique_lock<std::mutex> lock(mutex_);
    // The piece held so far (released_ of them are done with) goes back to the workers.
    const int64_t next = released_ + (holding_ ? 1 : 0);
    released_ = next;
    holding_ = false;
    free_.notify_all();
    if (next >= piece_count_ || slots_.empty()) return false;
    Slot& slot = slots_[static_cast<size_t>(next % slot_count)];
    if (Stopped()) aborted_ = true;
    while (!aborted_ && slot.piece != next) {
        if (claimed_ < piece_count_ && claimed_ < released_ + slot_count) {
            // Rather than wait, tokenize a piece no worker has taken yet: with few processors
            // the caller is one of the tokenizers.
            const int64_t piece = claimed_++;
            Slot* own = &slots_[static_cast<size_t>(piece % slot_count)];
            lock.unlock();
            const bool ok = Tokenize(piece, own);
            lock.lock();
            own->piece = piece;
            own->failed = !ok;
        } else {
            ready_.wait_for(lock, std::chrono::milliseconds(10));
        }
        if (Stopped()) {
            aborted_ = true;
            free_.notify_all();
        }
    }
    if (aborted_ || slot.failed) return false;
    holding_ = true;
    *counts = slot.counts.get();
    *lines = slot.lines;
    *numbers = slot.numbers.get();
    return true;
}

}  // namespace talvisk

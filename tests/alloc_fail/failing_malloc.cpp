/*
 * Stands in for the C allocation functions and forwards their work to glibc's __libc_ entry
 * points. A request first passes Refuse, which counts it and may turn it down; a block that comes
 * back goes to Track, and releasing it goes through Untrack. All of them share one static state,
 * which Arm resets before counting starts. Disarm stops counting and tracking, while releases
 * still lower the held totals, so the results can be read afterwards.
 */
#include "tests/alloc_fail/failing_malloc.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace failing_malloc {
namespace {

// Open addressing over static storage: the tracker must not allocate. Removed slots become
// tombstones, and the table is cleared on every Arm.
constexpr size_t kSlots = size_t{1} << 18;
// Address 1 can't collide with a real block, since heap blocks are aligned to more than one byte.
void* const kTombstone = reinterpret_cast<void*>(uintptr_t{1});

struct Slot {
    void* block;
    size_t bytes;
};

struct State {
    bool armed = false;
    size_t fail_at = 0;
    size_t count = 0;
    bool failed = false;
    size_t held = 0;
    size_t held_bytes = 0;
    bool overflow = false;
    Slot slots[kSlots];
};
State state;

size_t Hash(const void* p) {
    auto x = reinterpret_cast<uintptr_t>(p);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    // The mask keeps the index below kSlots and works because kSlots is a power of two.
    return static_cast<size_t>(x) & (kSlots - 1);
}

void Track(void* p, size_t bytes) {
    if (p == nullptr || !state.armed) return;
    for (size_t i = Hash(p), probes = 0; probes < kSlots; i = (i + 1) & (kSlots - 1), ++probes) {
        Slot& slot = state.slots[i];
        // No search for a duplicate is needed before reusing a tombstone: a live block's address
        // is not handed out twice.
        if (slot.block == nullptr || slot.block == kTombstone) {
            slot = {p, bytes};
            ++state.held;
            state.held_bytes += bytes;
            return;
        }
    }
    state.overflow = true;
}

void Untrack(void* p) {
    // Doesn't look at armed, so blocks freed after Disarm still leave the table.
    if (p == nullptr || state.held == 0) return;
    for (size_t i = Hash(p), probes = 0; probes < kSlots; i = (i + 1) & (kSlots - 1), ++probes) {
        Slot& slot = state.slots[i];
        // A never-used slot ends the probe chain. Tombstones don't, which is why removal can't
        // write null: blocks stored further along would become unreachable.
        if (slot.block == nullptr) return;
        if (slot.block == p) {
            --state.held;
            state.held_bytes -= slot.bytes;
            slot.block = kTombstone;
            return;
        }
    }
}

// Counts one request; true when it is the one to refuse.
bool Refuse() {
    if (!state.armed) return false;
    // With fail_at 3 the third request is refused and the fourth passes again. The count is at
    // least 1 here, so fail_at 0 matches no request.
    if (++state.count != state.fail_at) return false;
    state.failed = true;
    errno = ENOMEM;
    return true;
}

}  // namespace

void Arm(size_t fail_at) {
    std::memset(state.slots, 0, sizeof state.slots);
    state.fail_at = fail_at;
    state.count = 0;
    state.failed = false;
    state.held = 0;
    state.held_bytes = 0;
    state.overflow = false;
    state.armed = true;
}

void Disarm() { state.armed = false; }
size_t Allocations() { return state.count; }
bool Failed() { return state.failed; }
size_t HeldBlocks() { return state.held; }
size_t HeldBytes() { return state.held_bytes; }
bool Overflowed() { return state.overflow; }

}  // namespace failing_malloc

using failing_malloc::Refuse;
using failing_malloc::Track;
using failing_malloc::Untrack;

extern "C" {

void* malloc(size_t size) {
    if (Refuse()) return nullptr;
    void* p = __libc_malloc(size);
    Track(p, size);
    return p;
}

void* calloc(size_t count, size_t size) {
    if (Refuse()) return nullptr;
    void* p = __libc_calloc(count, size);
    // If the product overflows, glibc's calloc returns null and Track ignores the wrapped size.
    Track(p, count * size);
    return p;
}

void* realloc(void* old, size_t size) {
    if (old == nullptr) return malloc(size);
    if (size == 0) {
        Untrack(old);
        __libc_free(old);
        return nullptr;
    }
    if (Refuse()) return nullptr;  // the old block stays valid, as a failed realloc leaves it
    void* p = __libc_realloc(old, size);
    if (p != nullptr) {
        Untrack(old);
        Track(p, size);
    }
    return p;
}

void free(void* p) {
    Untrack(p);
    __libc_free(p);
}

void* memalign(size_t alignment, size_t size) {
    if (Refuse()) return nullptr;
    void* p = __libc_memalign(alignment, size);
    Track(p, size);
    return p;
}

// Goes through memalign, which counts and tracks, so the request is counted once.
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) {
    void* p = memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

}  // extern "C"

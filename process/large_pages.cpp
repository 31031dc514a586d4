/*
 * Turns a byte range into page-aligned madvise calls: one function asks for 2 MB pages and then
 * faults the range in, the other only faults it in, falling back to plain writes when that call
 * fails.
 */
#include "process/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace proc {

void adviseLargePages(const void* data, size_t bytes) {
    constexpr uintptr_t kLarge = uintptr_t{2} << 20, kPage = 4096;
    const uintptr_t from = reinterpret_cast<uintptr_t>(data), to = from + bytes;
    // The start rounds up and the end down, so that only whole 2 MB pages are advised: 6 MB
    // starting at address 3 MB gives 4 MB to 8 MB.
    const uintptr_t begin = (from + kLarge - 1) & ~(kLarge - 1), end = to & ~(kLarge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    const uintptr_t first = (from + kPage - 1) & ~(kPage - 1), last = to & ~(kPage - 1);
    // Comes after the advice, which must be in place when the first fault picks the page size.
    // Unlike the writes in touchPages it leaves the contents as they are.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

void touchPages(void* data, size_t bytes) {
    constexpr uintptr_t kPage = 4096;
    const uintptr_t from = reinterpret_cast<uintptr_t>(data), to = from + bytes;
    const uintptr_t first = (from + kPage - 1) & ~(kPage - 1), last = to & ~(kPage - 1);
    if (last > first &&
        madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE) == 0)
        return;
    // An older system: a write to each page. The block is the caller's to overwrite.
    volatile char* p = static_cast<char*>(data);
    for (size_t i = 0; i < bytes; i += kPage) p[i] = 0;
}

}  // namespace proc

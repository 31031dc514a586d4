// Working tables taken with malloc and released with free, as unique_ptr owners.
#ifndef MATCHING_OWNED_TABLE_H
#define MATCHING_OWNED_TABLE_H

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace talvisk {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T[], FreeDeleter>;

// count slots (at least one), uninitialised; empty when the heap cannot supply them.
template <class T>
Owned<T> Take(int64_t count) {
    if (count < 1) count = 1;
    if (static_cast<uint64_t>(count) > SIZE_MAX / sizeof(T)) return Owned<T>();
    return Owned<T>(static_cast<T*>(std::malloc(static_cast<size_t>(count) * sizeof(T))));
}

}  // namespace talvisk

#endif

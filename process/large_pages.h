// Fresh memory in 2 MB pages where the system grants them on request: a large table's first
// touch then takes one fault per 2 MB instead of one per 4 KB. On this kind of guest a fault
// costs some microseconds, so a model of 10^6 nonzeros copied into fresh memory spent most of
// its copy's time in faults.
#ifndef PROCESS_LARGE_PAGES_H
#define PROCESS_LARGE_PAGES_H

#include <cstddef>
#include <vector>

namespace proc {

// Asks for large pages over the whole 2 MB pages inside [data, data + bytes); pages already
// touched keep their size. A refusal changes nothing, so none is reported.
void adviseLargePages(const void* data, size_t bytes);

// Room for count elements in v; when that takes new memory, the memory is advised before it
// is touched. What v holds stays.
// Faults in the pages of [data, data + bytes) now, in one call where the system offers it.
void touchPages(void* data, size_t bytes);

template <class T>
void reserveLarge(std::vector<T>& v, size_t count) {
    if (count <= v.capacity()) return;
    v.reserve(count);
    adviseLargePages(v.data(), v.capacity() * sizeof(T));
}

}  // namespace proc

#endif

// Fresh memory in 2 MB pages where the system grants them on request: a large table's first
// touch then takes one fault per 2 MB instead of one per 4 KB. On this kind of guest a fault
// costs some microseconds, so a model of 10^6 nonzeros copied into fresh memory spent most of
// its copy's time in faults.
#ifndef PROCESS_LARGE_PAGES_H
#define PROCESS_LARGE_PAGES_H

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <vector>

namespace proc {

// Asks for large pages over the whole 2 MB pages inside [data, data + bytes); pages already
// touched keep their size. A refusal changes nothing, so none is reported.
void adviseLargePages(const void* data, size_t bytes);

// Faults in the pages of [data, data + bytes) now, in one call where the system offers it.
void touchPages(void* data, size_t bytes);

// Room for count elements in v; when that takes new memory, the memory is advised for large
// pages and faulted in. What v holds stays.
template <class T>
void reserveLarge(std::vector<T>& v, size_t count) {
    if (count <= v.capacity()) return;
    v.reserve(count);
    adviseLargePages(v.data(), v.capacity() * sizeof(T));
}

// Room for a table read at random, in memory aligned to 2 MB pages and advised for them: with
// 4 KB pages, nearly every probe of a table of megabytes also misses the address cache, and a
// guest's miss costs two page walks. What it holds is undefined after a resize that grows it.
template <class T>
class LargeTable {
    static_assert(std::is_trivially_copyable<T>::value, "a table of plain values");

  public:
    LargeTable() = default;
    ~LargeTable() { std::free(data_); }
    LargeTable(const LargeTable&) = delete;
    LargeTable& operator=(const LargeTable&) = delete;

    // Throws std::bad_alloc when there is no room.
    void resize(size_t count) {
        if (count > capacity_) {
            constexpr size_t kLarge = size_t{2} << 20;
            const size_t bytes = (count * sizeof(T) + kLarge - 1) / kLarge * kLarge;
            void* room = std::aligned_alloc(kLarge, bytes);
            if (!room) throw std::bad_alloc();
            std::free(data_);
            data_ = static_cast<T*>(room);
            capacity_ = bytes / sizeof(T);
            adviseLargePages(data_, bytes);
        }
        size_ = count;
    }
    void release() {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }
    T* data() { return data_; }
    T& operator[](size_t i) { return data_[i]; }
    size_t size() const { return size_; }
    size_t bytes() const { return capacity_ * sizeof(T); }

  private:
    T* data_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
};

}  // namespace proc

#endif

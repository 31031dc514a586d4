// What the file-reader targets share: the fuzz input as a file the readers can open by name,
// without touching the disk, and a cheap look at the header's count so that inputs claiming
// huge tables are passed over (those claims are exercised by the soak runs instead).
#ifndef TESTS_FUZZ_FUZZ_INPUT_H
#define TESTS_FUZZ_FUZZ_INPUT_H

#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace fuzz {

// An in-memory file reachable as /proc/self/fd/N; every open by that name starts at offset 0.
class MemoryFile {
  public:
    explicit MemoryFile(const char* tag) {
        fd_ = memfd_create(tag, 0);
        if (fd_ < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    void Set(const uint8_t* data, size_t size) {
        if (ftruncate(fd_, 0) != 0) std::abort();
        size_t done = 0;
        while (done < size) {
            const ssize_t wrote = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (wrote <= 0) std::abort();
            done += static_cast<size_t>(wrote);
        }
    }
    const char* path() const { return path_.c_str(); }

  private:
    int fd_;
    std::string path_;
};

// The first integer of the input as the readers take it (white space, optional sign, digits),
// saturated; 0 when there is none.
inline int64_t LeadingCount(const uint8_t* data, size_t size) {
    size_t i = 0;
    auto space = [](uint8_t c) {
        return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    };
    while (i < size && space(data[i])) ++i;
    bool negative = false;
    if (i < size && (data[i] == '-' || data[i] == '+')) negative = data[i++] == '-';
    constexpr uint64_t kCap = uint64_t{1} << 40;
    uint64_t value = 0;
    const char* digits = reinterpret_cast<const char*>(data) + i;
    const auto read = std::from_chars(digits, reinterpret_cast<const char*>(data) + size, value);
    if (read.ec == std::errc::result_out_of_range || value > kCap) value = kCap;
    return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

// Stops the run with a message; libFuzzer records the input as a crash.
[[noreturn]] inline void Fault(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

#define FUZZ_CHECK(cond)                                     \
    do {                                                     \
        if (!(cond)) ::fuzz::Fault(#cond " (" __FILE__ ")"); \
    } while (0)

}  // namespace fuzz

#endif

// The plain copy of a checked model file that CoinMpsIO reads instead of the file: every line
// as the checks saw it (the gzip data inflated, a NUL or other control character ending its
// line), OBJSENSE lines and blank lines before NAME as comments, nothing after ENDATA, the
// lines CoinMpsIO would trip on rewritten, and an empty RHS section when the file has none.
#ifndef MPS_CLEAN_COPY_H
#define MPS_CLEAN_COPY_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "mps/mps_check.h"

namespace mps {

// Writes the copy of the file at source to out. False with a one-line reason in error.
bool writeCleanCopy(const std::string& source, const FileScan& scan, std::FILE* out,
                    std::string& error, const volatile int* stop = nullptr);

// The copy lives in TMPDIR without a name (O_TMPFILE, or a name removed at once where the file
// system cannot do that), so nothing is left behind when the host is killed while it reads.
// A reading child, which keeps none of the host's descriptors, opens it through the host's
// /proc entry; the host's descriptor is closed when this goes away.
class CleanCopy {
  public:
    CleanCopy() = default;
    ~CleanCopy();
    CleanCopy(const CleanCopy&) = delete;
    CleanCopy& operator=(const CleanCopy&) = delete;

    bool write(const std::string& source, const FileScan& scan, std::string& error,
               const volatile int* stop = nullptr);
    // A name under which another process of this user can open the copy.
    const std::string& path() const { return path_; }
    uint64_t bytes() const { return bytes_; }
    // The file's line number for a line number of the copy.
    long fileLine(long copyLine) const {
        return insertedAt_ != 0 && copyLine > insertedAt_ ? copyLine - 1 : copyLine;
    }

  private:
    int fd_ = -1;
    std::string path_;
    long insertedAt_ = 0;
    uint64_t bytes_ = 0;
};

}  // namespace mps

#endif

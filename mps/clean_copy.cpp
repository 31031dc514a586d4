/*
 * Streams the source through forEachLine, puts the scan's changes in and leaves the result in a
 * temporary file that has no directory entry. CleanCopy::write opens that file, names it through
 * /proc and lends writeCleanCopy a duplicate descriptor wrapped in stdio. The first descriptor
 * stays open until the destructor, because the /proc name leads nowhere once it is closed.
 */
#include "mps/clean_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mps/file_messages.h"
#include "mps/gzip_lines.h"

namespace mps {

bool writeCleanCopy(const std::string& source, const FileScan& scan, std::FILE* out,
                    std::string& error, const volatile int* stop) {
    size_t next = 0;
    bool written = true;
    const LineVisitor copyLine = [&](const std::string& line, long number) {
        if (number == scan.rhsBefore && std::fputs("RHS\n", out) < 0) return written = false;
        const std::string* text = &line;
        // One cursor serves the whole pass, so rewritten must be in ascending line order: an entry
        // whose line has gone by would hold back those after it.
        if (next < scan.rewritten.size() && scan.rewritten[next].first == number)
            text = &scan.rewritten[next++].second;
        written = std::fputs(text->c_str(), out) >= 0 && std::fputc('\n', out) != EOF;
        // What follows ENDATA is not checked, and CoinMpsIO may read a line of it.
        return written && number != scan.endLine;
    };
    if (!forEachLine(source, error, copyLine, false, stop)) return false;
    // A failed write only stops the visits, which forEachLine reports as success, so it has to be
    // caught here.
    if (!written || std::fflush(out) != 0 || std::ferror(out)) {
        error = copyWriteFault() + std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

CleanCopy::~CleanCopy() {
    if (fd_ >= 0) ::close(fd_);
}

bool CleanCopy::write(const std::string& source, const FileScan& scan, std::string& error,
                      const volatile int* stop) {
    const char* env = std::getenv("TMPDIR");
    const std::string dir = env && *env ? env : "/tmp";
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These errors can mean that O_TMPFILE is not supported here; others, such as a missing
    // directory, are reported as they are.
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string templ = dir + "/readmps_XXXXXX";
        std::vector<char> name(templ.begin(), templ.end());
        name.push_back('\0');
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ >= 0) ::unlink(name.data());
    }
    if (fd_ < 0) {
        error = "cannot make the copy of the model that is read in " + quoted(dir) + ": " +
                std::strerror(errno);
        return false;
    }
    path_ = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd_);
    const int writeFd = ::dup(fd_);
    std::FILE* out = writeFd < 0 ? nullptr : ::fdopen(writeFd, "w");
    if (!out) {
        if (writeFd >= 0) ::close(writeFd);
        error = copyWriteFault() + std::strerror(errno);
        return false;
    }
    insertedAt_ = scan.rhsBefore;
    bool ok = writeCleanCopy(source, scan, out, error, stop);
    if (std::fclose(out) != 0 && ok) {
        error = copyWriteFault() + std::strerror(errno);
        ok = false;
    }
    struct stat st;
    if (ok && ::fstat(fd_, &st) == 0) bytes_ = static_cast<uint64_t>(st.st_size);
    return ok;
}

}  // namespace mps

/*
 * Turns a plain or gzip file into numbered lines for a visitor, holding one input buffer, one
 * output block and one capped line at a time. forEachLine pulls blocks from ByteSource, joins
 * lines that span blocks and cuts each before it is visited. ByteSource::read serves bytes from
 * its buffer or through inflate, refilling as it runs dry; open must have succeeded first. Faults
 * surface as the reading gets to them, so a visitor may have seen many lines before the result is
 * false.
 */
#include "mps/gzip_lines.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "mps/file_messages.h"

namespace mps {

namespace {

// A plain or gzip file as bytes. zlib's own reading drops whatever follows the compressed
// data without a word, so a damaged or concatenated file would read as a shorter model; here a
// gzip file may hold several members one after another (as gzip writes them) and zero padding
// after the last, and anything else after the compressed data is refused.
class ByteSource {
  public:
    ByteSource() = default;
    ~ByteSource() {
        if (gzip_) inflateEnd(&z_);
        if (fd_ >= 0) ::close(fd_);
    }
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    bool open(const std::string& path, std::string& error) {
        path_ = path;
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            error = "cannot open " + quoted(path) + ": " + std::strerror(errno);
            return false;
        }
        in_.resize(1 << 16);
        if (!fill(error)) return false;
        // A file shorter than two bytes, even an empty one, counts as plain.
        if (avail_ >= 2 && static_cast<unsigned char>(in_[0]) == 0x1f &&
            static_cast<unsigned char>(in_[1]) == 0x8b) {
            std::memset(&z_, 0, sizeof z_);
            // Adding 16 makes zlib expect a gzip header and verify the member's checksum. gzip_ is
            // set only after this succeeds, since the destructor must not call inflateEnd on a
            // stream that was never set up.
            if (inflateInit2(&z_, 16 + MAX_WBITS) != Z_OK) {
                error = "cannot read " + quoted(path) + ": out of memory";
                return false;
            }
            gzip_ = true;
        }
        return true;
    }

    // Bytes read into out (at most cap), 0 at the end, -1 on a fault with error set.
    long read(char* out, size_t cap, std::string& error) {
        if (!gzip_) {
            if (avail_ == 0 && !eof_ && !fill(error)) return -1;
            const size_t n = std::min(cap, avail_);
            std::memcpy(out, in_.data() + at_, n);
            at_ += n;
            avail_ -= n;
            return static_cast<long>(n);
        }
        while (!done_) {
            if (avail_ == 0 && !eof_ && !fill(error)) return -1;
            // Running out of input is a proper end only between members; inside one, the check
            // further down reports a file cut short.
            if (avail_ == 0 && memberDone_) {
                done_ = true;
                break;
            }
            if (memberDone_) {
                // The next member needs its two magic bytes at hand.
                if (avail_ < 2 && !eof_ && !fill(error)) return -1;
                if (avail_ >= 2 && static_cast<unsigned char>(in_[at_]) == 0x1f &&
                    static_cast<unsigned char>(in_[at_ + 1]) == 0x8b) {
                    inflateReset(&z_);
                    memberDone_ = false;
                    continue;
                }
                return trailingZerosOnly(error) ? 0 : -1;
            }
            if (avail_ == 0) {
                error = "cannot read " + quoted(path_) +
                        ": the compressed data end early (the file is cut short)";
                return -1;
            }
            z_.next_in = reinterpret_cast<Bytef*>(&in_[at_]);
            z_.avail_in = static_cast<uInt>(avail_);
            z_.next_out = reinterpret_cast<Bytef*>(out);
            z_.avail_out = static_cast<uInt>(std::min<size_t>(cap, 1u << 30));
            const int rc = inflate(&z_, Z_NO_FLUSH);
            at_ += avail_ - z_.avail_in;
            avail_ = z_.avail_in;
            const long produced = static_cast<long>(reinterpret_cast<char*>(z_.next_out) - out);
            if (rc == Z_STREAM_END) {
                memberDone_ = true;
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                error = "cannot read " + quoted(path_) + ": the compressed data are damaged (" +
                        (z_.msg ? z_.msg : "zlib error " + std::to_string(rc)) + ")";
                return -1;
            }
            // inflate can take in header bytes without giving any out. Returning 0 then would look
            // like the end of the file, so the loop goes round again, as it does after
            // Z_BUF_ERROR, which only means that no progress was possible.
            if (produced > 0) return produced;
        }
        return 0;
    }

    bool compressed() const { return gzip_; }

  private:
    // Moves what is left to the front of the buffer and reads more after it.
    bool fill(std::string& error) {
        // A lone byte left at index 65535 goes to index 0 and the next read adds up to 65535 bytes
        // behind it, so magic bytes split between two reads end up side by side.
        if (avail_ > 0 && at_ > 0) std::memmove(&in_[0], &in_[at_], avail_);
        at_ = 0;
        while (!eof_ && avail_ < in_.size()) {
            const ssize_t n = ::read(fd_, &in_[avail_], in_.size() - avail_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = "cannot read " + quoted(path_) + ": " + std::strerror(errno);
                return false;
            }
            if (n == 0) eof_ = true;
            avail_ += static_cast<size_t>(n);
            if (n > 0) break;
        }
        return true;
    }
    // Uses up the rest of the file, buffer by buffer, until a nonzero byte turns up. A false
    // result may also come from a failed fill, which has set its own reason.
    bool trailingZerosOnly(std::string& error) {
        bool zeros = true;
        for (;;) {
            for (size_t k = 0; k < avail_ && zeros; ++k) zeros = in_[at_ + k] == 0;
            avail_ = 0;
            if (!zeros || eof_) break;
            if (!fill(error)) return false;
        }
        if (zeros) {
            done_ = true;
            return true;
        }
        error = quoted(path_) + " has data after its compressed part, which would be ignored; " +
                "the file may be damaged or two files joined";
        return false;
    }

    std::string path_;
    int fd_ = -1;
    std::string in_;
    size_t at_ = 0, avail_ = 0;
    bool eof_ = false;
    bool gzip_ = false, memberDone_ = false, done_ = false;
    z_stream z_;
};

}  // namespace

std::string interruptedReading(const std::string& path) {
    return quoted(path) + ": reading was interrupted";
}

bool forEachLine(const std::string& path, std::string& error, const LineVisitor& visit, bool toEnd,
                 const volatile int* stop) {
    ByteSource source;
    if (!source.open(path, error)) return false;
    auto stopped = [&] {
        if (!stop || *stop == 0) return false;
        error = interruptedReading(path);
        return true;
    };
    std::string line;
    long number = 0;
    bool done = false;
    // Numbers follow line feeds alone: text behind a control character is dropped, not made a line
    // of its own. The carriage return of a CRLF ending goes the same way, so "ROWS\r" is visited
    // as "ROWS".
    auto emit = [&] {
        const auto end = std::find_if(line.begin(), line.end(), [](char ch) {
            return static_cast<unsigned char>(ch) < ' ' && ch != '\t';
        });
        line.erase(end, line.end());
        done = !visit(line, ++number);
        line.clear();
    };
    auto append = [&](const char* from, const char* to) {
        // line never grows past kLineCap, so the subtraction cannot wrap. With 65000 characters
        // held and 1000 arriving, 536 are kept.
        line.append(from, std::min(static_cast<size_t>(to - from), kLineCap - line.size()));
    };
    std::vector<char> buf(1 << 16);
    long got = 0;
    while (!done && (got = source.read(buf.data(), buf.size(), error)) > 0) {
        if (stopped()) return false;
        const char* p = buf.data();
        const char* end = p + got;
        while (!done && p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
            if (!nl) {
                append(p, end);
                break;
            }
            append(p, nl);
            p = nl + 1;
            emit();
        }
    }
    if (got < 0) return false;
    if (!done && !line.empty()) emit();  // a last line without a line break
    // Reading on makes inflate check the remaining members and the padding; the bytes themselves
    // are thrown away. A plain file has no such checks to run.
    if (toEnd && source.compressed())
        while ((got = source.read(buf.data(), buf.size(), error)) > 0)
            if (stopped()) return false;
    return got >= 0;
}

}  // namespace mps

/*
 * Supplies buffered text input and output for the file readers and writers, together with the
 * checks made before a large table is allocated. A TextStream owns a named file but merely borrows
 * standard input or output. TextReader parses out of one buffer and calls Refill whenever that
 * runs dry; a read error or a stop request is remembered there and reaches callers as a status.
 * TextWriter gathers characters, remembers a failed write, and reports it from Finish, which has
 * to come last. The header functions apply both to the first line that the file types share.
 */
#include "matching/text_io.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <new>

namespace talvisk {

bool TableFitsInMemory(uint64_t count, uint64_t size) {
    // Dividing first catches a product that would wrap: 2^62 elements of 8 bytes would come out as
    // 0 bytes and pass.
    if (size != 0 && count > std::numeric_limits<size_t>::max() / size) return false;
    const uint64_t bytes = count * size;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    // Without a figure from the system, allow up to 1 TiB and let the heap decide.
    uint64_t physical = uint64_t{1} << 40;
    if (pages > 0 && page_size > 0) {
        physical = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
    }
    // The measure is installed memory, not what is free now, so the allocation can still fail and
    // callers must check it.
    return bytes <= physical;
}

// True means the file cannot hold the promised data. False promises nothing: small tables,
// standard input and files that cannot be examined are let through, and the parser finds any
// shortage later.
bool LargeTableForShortFile(const TextStream& stream, uint64_t table_bytes, uint64_t min_bytes) {
    constexpr uint64_t kLargeTable = uint64_t{16} << 20;
    struct stat info;
    if (table_bytes < kLargeTable || !stream.is_named() || stream.file() == nullptr) return false;
    if (fstat(fileno(stream.file()), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return static_cast<uint64_t>(info.st_size) < min_bytes;
}

void AdviseHugePages(void* table, size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = uintptr_t{1} << 21;
    // From 4 MiB up, the range contains at least one whole aligned 2 MiB page wherever it starts.
    if (table == nullptr || bytes < 2 * kHuge) return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(table);
    // The start is rounded up and the end down so that the advice covers only memory of this
    // table. A 5 MiB table starting 1 MiB past a boundary gets the 4 MiB in its middle advised.
    const uintptr_t first = (start + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t last = (start + bytes) & ~(kHuge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)table;
    (void)bytes;
#endif
}

TextStream TextStream::OpenInput(const char* name) {
    if (name == nullptr || name[0] == '\0') return TextStream(stdin, false);
    // Without O_NONBLOCK, opening a FIFO waits for a writer, beyond the reach of any signal
    // the host handles.
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A named stream with a null file is how a failed open is reported; RefuseUnopened turns it
    // into a message.
    if (fd < 0) return TextStream(nullptr, true);
    struct stat info;
    // The open descriptor is examined rather than the name, so the answer holds for the very file
    // that will be read.
    const bool examined = fstat(fd, &info) == 0;
    if (!examined || !S_ISREG(info.st_mode)) {
        close(fd);
        TextStream refused(nullptr, true);
        // Set only if fstat worked, so that the message says "not a regular file" just when that
        // is known.
        refused.not_regular_ = examined;
        return refused;
    }
    const int flags = fcntl(fd, F_GETFL);
    // The flag was needed for the open alone.
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "r");
    // fdopen takes over the descriptor only on success; on failure it would leak without this.
    if (file == nullptr) close(fd);
    return TextStream(file, true);
}

std::string FileMessage(const char* op, const char* name, const char* rest) {
    return std::string(op) + ": file " + (name != nullptr ? name : "") + rest;
}

std::string Unopened(const char* op, const char* name, const TextStream& stream) {
    return FileMessage(op, name,
                       stream.not_regular() ? " is not a regular file\n" : " can't be opened\n");
}

bool RefuseUnopened(const TextStream& stream, const char* op, const char* name,
                    std::string* error) {
    // True means refused, with the message already in error; the caller only has to return.
    if (stream.file() != nullptr) return false;
    *error = Unopened(op, name, stream);
    return true;
}

std::string Unwritten(const char* op, const char* name) {
    return FileMessage(op, name, " could not be written completely\n");
}

TextStream TextStream::OpenOutput(const char* name) {
    if (name == nullptr || name[0] == '\0') return TextStream(stdout, false);
    // As fopen(name, "w"), except that a FIFO without a reader fails at once instead of
    // holding the caller until one comes.
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return TextStream(nullptr, true);
    const int flags = fcntl(fd, F_GETFL);
    // Back to blocking writes: with the flag left on, a full pipe would make a write fail instead
    // of wait.
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "w");
    if (file == nullptr) close(fd);
    return TextStream(file, true);
}

TextStream::TextStream(TextStream&& other) noexcept
    : file_(other.file_), named_(other.named_), not_regular_(other.not_regular_) {
    // The source must give up the file, or both destructors would close it.
    other.file_ = nullptr;
}

TextStream::~TextStream() { Close(); }

// Standard streams stay open and count as success, as does a second call. The result matters for
// output, because fclose writes out what stdio still holds and may fail doing so.
bool TextStream::Close() {
    if (!named_ || file_ == nullptr) return true;
    const bool ok = std::fclose(file_) == 0;
    // Cleared even when fclose fails, since the FILE may not be used again either way.
    file_ = nullptr;
    return ok;
}

namespace {

inline bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// Without a block, because input is taken by line or memory is short, the reader works from the
// small built-in buffer. Initialization follows declaration order, so by_line_ and block_ must be
// declared ahead of the members computed from them.
TextReader::TextReader(const TextStream& stream, const volatile int* stop)
    : file_(stream.file()),
      stop_(stop),
      by_line_(!stream.is_named()),
      block_(by_line_ || file_ == nullptr ? nullptr : new (std::nothrow) char[kBlock]),
      buffer_(block_ ? block_.get() : fallback_),
      capacity_(block_ ? kBlock : kFallback) {
    // An empty buffer makes the first read go through Refill.
    pos_ = end_ = line_limit_ = buffer_;
    // An end of input met by an earlier reader (a terminal's end-of-file key) must not end
    // this one before it has looked.
    if (by_line_ && file_ != nullptr) std::clearerr(file_);
}

namespace {

// Whether file has characters in its own buffer, so that the next getc cannot block.
bool Buffered(std::FILE* file) {
#ifdef __GLIBC__
    // poll sees only the descriptor, so characters already taken into the stdio buffer have to be
    // noticed here; otherwise the wait could hang with input at hand.
    return file->_IO_read_ptr < file->_IO_read_end;
#else
    (void)file;
    return false;
#endif
}

// Waits until a read of fd would not block (data, end of input or a fault: the read tells
// which); false as soon as *stop is nonzero.
bool WaitReadable(int fd, const volatile int* stop) {
    // Waiting in slices lets a stop flag be noticed within about 50 ms even if no signal
    // interrupts poll in this thread.
    constexpr int kSliceMs = 50;
    for (;;) {
        if (stop != nullptr && *stop != 0) return false;
        pollfd watch{fd, POLLIN, 0};
        const int ready = poll(&watch, 1, kSliceMs);
        if (ready > 0 || (ready < 0 && errno != EINTR && errno != EAGAIN)) return true;
    }
}

}  // namespace

// Takes at most one line, so that a terminal user is not kept waiting for input beyond the line
// just entered. A line longer than the buffer arrives over several calls.
bool TextReader::RefillByLine() {
    size_t got = 0;
    const int fd = fileno(file_);
    while (got < capacity_) {
        if (!Buffered(file_) && !WaitReadable(fd, stop_)) {
            interrupted_ = true;
            return false;
        }
        const int c = getc_unlocked(file_);
        // Characters got before the end of input are delivered first; the next call then finds
        // nothing and reports the end.
        if (c == EOF) break;
        buffer_[got++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (got == 0) {
        failed_ = std::ferror(file_) != 0;
        return false;
    }
    end_ = buffer_ + got;
    return true;
}

// Overwrites the buffer, so callers come here only once pos_ has reached end_. On false the
// positions are unchanged and still describe an exhausted buffer.
bool TextReader::Refill() {
    // Errors and interruptions are final: no later call reads on past a gap.
    if (failed_ || interrupted_ || file_ == nullptr) return false;
    if (stop_ != nullptr && *stop_ != 0) {
        interrupted_ = true;
        return false;
    }
    // Measured before end_ moves and added only after a successful read, so consumed_ is the
    // number of bytes that came before the current buffer.
    const auto previous = static_cast<uint64_t>(end_ - buffer_);
    if (by_line_) {
        if (!RefillByLine()) return false;
    } else {
        const size_t got = std::fread(buffer_, 1, capacity_, file_);
        if (got == 0) {
            failed_ = std::ferror(file_) != 0;
            return false;
        }
        end_ = buffer_ + got;
    }
    consumed_ += previous;
    pos_ = buffer_;
    line_limit_ = buffer_;
    // line_limit_ ends up just past the last line break, so each line before it is complete in the
    // buffer. After "12 3", a break and "45" it is at offset 5; with no break it stays at the
    // start.
    for (const char* p = end_; p > buffer_; --p) {
        if (p[-1] == '\n') {
            line_limit_ = p;
            break;
        }
    }
    return true;
}

// kOk guarantees pos_ < end_, so callers may look at *pos_ at once. Line breaks are counted here
// because they are skipped as ordinary space.
TextReader::Status TextReader::SkipSpace() {
    for (;;) {
        while (pos_ < end_ && IsSpace(*pos_)) {
            if (*pos_ == '\n') ++line_;
            ++pos_;
        }
        if (pos_ < end_) return Status::kOk;
        if (!Refill()) return EndStatus();
    }
}

TextReader::Status TextReader::ReadIntSlow(int32_t* value) {
    Status status = SkipSpace();
    if (status != Status::kOk) return status;
    // Noted after the space is skipped, so it is the line the number stands on.
    item_line_ = line_;
    bool negative = false;
    if (*pos_ == '-' || *pos_ == '+') {
        negative = *pos_ == '-';
        ++pos_;
        // The sign may be the last character of a block. If the input ends right after it, the
        // field is malformed rather than missing.
        if (pos_ == end_ && !Refill()) {
            return failed_ || interrupted_ ? EndStatus() : Status::kNotNumber;
        }
    }
    if (!IsDigitChar(*pos_)) return Status::kNotNumber;
    // Accumulate the magnitude, clamped just past the 32-bit range, and keep consuming digits
    // so that an over-long number is one bad field rather than several.
    const uint64_t limit = kMagnitudeLimit;
    uint64_t magnitude = 0;
    for (;;) {
        while (pos_ < end_ && IsDigitChar(*pos_)) {
            magnitude = magnitude * 10 + static_cast<uint64_t>(*pos_ - '0');
            // Resetting to limit + 1 at each further digit keeps the product from wrapping,
            // however long the number is.
            if (magnitude > limit) magnitude = limit + 1;
            ++pos_;
        }
        // Digits may continue in the next block. Plain end of input just ends the number, so a
        // last line without a break is accepted.
        if (pos_ < end_ || !Refill()) break;
    }
    // A read error or a stop may have cut the number, leaving 12 of 1234, so the digits so far are
    // not returned.
    if (failed_ || interrupted_) return EndStatus();
    // The limit itself is allowed only with a minus sign: -2147483648 fits in 32 bits and
    // 2147483648 does not.
    if (magnitude > limit || (!negative && magnitude == limit)) return Status::kOutOfRange;
    *value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                      : static_cast<int32_t>(magnitude);
    return Status::kOk;
}

// On a fault the values before it have already been stored, so callers must go by the status.
TextReader::Status TextReader::ReadRecordSlow(int32_t* values, int count) {
    for (int k = 0; k < count; ++k) {
        const Status status = ReadInt(&values[k]);
        if (status != Status::kOk) return status;
        // A record is placed by its first number, even if later ones stand on following lines.
        if (k == 0) record_line_ = item_line_;
    }
    SkipLine();
    return Status::kOk;
}

TextReader::Status TextReader::ReadLetter(char* letter) {
    Status status = SkipSpace();
    if (status != Status::kOk) return status;
    item_line_ = line_;
    *letter = *pos_++;
    return Status::kOk;
}

// Input that ends without a line break is no fault here; an error or a stop met on the way is
// remembered and shows up in the next read.
void TextReader::SkipLineSlow() {
    for (;;) {
        const auto* newline =
            static_cast<const char*>(std::memchr(pos_, '\n', static_cast<size_t>(end_ - pos_)));
        if (newline != nullptr) {
            pos_ = newline + 1;
            ++line_;
            return;
        }
        pos_ = end_;
        if (!Refill()) return;
    }
}

const char* Describe(TextReader::Status status) {
    switch (status) {
        case TextReader::Status::kOk:
            return "no fault";
        case TextReader::Status::kEnd:
            return "the file ends early";
        case TextReader::Status::kNotNumber:
            return "a field is not a number";
        case TextReader::Status::kOutOfRange:
            return "a number is out of the 32-bit range";
        case TextReader::Status::kReadError:
            return "read error";
        case TextReader::Status::kInterrupted:
            return "reading was interrupted";
    }
    return "read error";
}

std::string FileFault(const char* op, const char* name, int64_t line, const std::string& what) {
    return FileMessage(op, name, (", line " + std::to_string(line) + ": " + what + "\n").c_str());
}

// Expects n, an edge count for types that have one, then the type letter; the rest of the line is
// ignored. The checks run in that order, so a wrong type is refused before a negative n is
// reported.
bool ReadFileHeader(TextReader* in, const FileType& type, const char* name, int32_t* count,
                    FileHeader* header, std::string* error) {
    using Status = TextReader::Status;
    auto refuse = [&] {
        *error = FileMessage(type.reader, name, type.refusal);
        return false;
    };
    auto read_fault = [&](Status status) {
        *error = FileFault(type.reader, name, in->line(), Describe(status));
        return false;
    };
    Status status = in->ReadInt(&header->n);
    if (status != Status::kOk) return read_fault(status);
    // Stored before the type is known, so the caller sees n even when the file is then refused.
    if (count != nullptr) *count = header->n;
    header->line = in->item_line();
    if (type.counts_edges) {
        int32_t edges = 0;
        status = in->ReadInt(&edges);
        // A letter where the edge count belongs, as in "5 E", points to another type of file, so
        // the type's refusal is given instead of a bad number. The edge count itself is not kept.
        if (status == Status::kNotNumber) return refuse();
        if (status != Status::kOk) return read_fault(status);
    }
    char letter = 0;
    if ((status = in->ReadLetter(&letter)) != Status::kOk) return read_fault(status);
    // Accepts the letter in either case: for 'E' the second comparison is with 'e'.
    if (letter != type.letter && letter != type.letter - 'A' + 'a') return refuse();
    if (type.faults_at_letter) header->line = in->item_line();
    in->SkipLine();
    if (header->n < 0) {
        *error =
            FileFault(type.reader, name, header->line,
                      std::string("negative ") + type.item + " count " + std::to_string(header->n));
        return false;
    }
    return true;
}

bool RefuseShortFile(const TextStream& stream, const FileType& type, const char* name,
                     const FileHeader& header, uint64_t table_bytes, uint64_t min_bytes,
                     std::string* error) {
    if (!LargeTableForShortFile(stream, table_bytes, min_bytes)) return false;
    *error = FileFault(type.reader, name, header.line,
                       "the file is too short for " + std::to_string(header.n) + " " + type.items);
    return true;
}

TextWriter::TextWriter(TextStream* stream)
    : stream_(stream),
      block_(new (std::nothrow) char[kBlock]),
      buffer_(block_ ? block_.get() : fallback_),
      capacity_(block_ ? kBlock : kFallback) {}

// After a failure the characters are dropped but the buffer is still emptied, so callers can write
// on without checking and learn the outcome from Finish.
void TextWriter::Drain() {
    if (used_ != 0 && !failed_) {
        failed_ = std::fwrite(buffer_, 1, used_, stream_->file()) != used_;
    }
    used_ = 0;
}

void TextWriter::Int(int32_t value) {
    char digits[12];
    int count = 0;
    // Through 64 bits so that the most negative value has a magnitude.
    int64_t rest = value;
    const bool negative = rest < 0;
    if (negative) rest = -rest;
    // The digits come out last first and are sent in reverse: 120 is gathered as 0, 2, 1. Testing
    // at the end of the loop gives 0 its one digit.
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative) Char('-');
    while (count > 0) Char(digits[--count]);
}

void TextWriter::Text(const char* text) {
    for (; *text != '\0'; ++text) Char(*text);
}

// Keeps the field order ReadFileHeader expects; n = 5 with letter E gives "5 E". The edges
// argument is ignored for types that do not count them.
void WriteFileHeader(TextWriter* out, const FileType& type, int32_t n, int32_t edges) {
    out->Int(n);
    if (type.counts_edges) {
        out->Char(' ');
        out->Int(edges);
    }
    out->Char(' ');
    out->Char(type.letter);
    out->Char('\n');
}

bool TextWriter::Finish() {
    Drain();
    // Close leaves standard output open, so this flush is what brings its write errors to light.
    // Every step runs even after a failure, so that a named file is closed regardless.
    if (std::fflush(stream_->file()) != 0) failed_ = true;
    if (!stream_->Close()) failed_ = true;
    return !failed_;
}

}  // namespace talvisk

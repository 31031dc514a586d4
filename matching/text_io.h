// Private to the toolkit: the buffered number reader and line writer shared by the graph,
// point and distance-matrix files, and the memory bound on their tables.
#ifndef MATCHING_TEXT_IO_H
#define MATCHING_TEXT_IO_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace talvisk {

// Whether a table of count entries of size bytes each is worth asking the heap for: it must
// be addressable and no larger than the machine's physical memory.
bool TableFitsInMemory(uint64_t count, uint64_t size);

// Asks the system to back the 2 MiB pages that lie wholly inside a large table with huge pages:
// tables read at random (vertex entries, edge blocks) then cost far fewer page faults and
// translation misses. Only a hint; small tables and systems without it are left alone.
void AdviseHugePages(void* table, size_t bytes);

class TextStream;

// Whether a table of table_bytes is large (16 MiB or more) and stream a named regular file of
// fewer than min_bytes bytes, too short for the records the table is for. Readers refuse such a
// header before they take the table, so that a tiny file cannot make them fill gigabytes first;
// small tables, pipes and the standard streams are left to the reading itself.
bool LargeTableForShortFile(const TextStream& stream, uint64_t table_bytes, uint64_t min_bytes);

// A file opened by name, or the process's standard stream for an empty (or null) name; only a
// named file is closed.
class TextStream {
  public:
    // A named input must be a regular file: a FIFO, a terminal or a device would block the
    // open or the reads for as long as no one writes, so it is refused without waiting.
    static TextStream OpenInput(const char* name);
    static TextStream OpenOutput(const char* name);
    TextStream(TextStream&& other) noexcept;
    TextStream& operator=(TextStream&&) = delete;
    ~TextStream();

    std::FILE* file() const { return file_; }
    bool is_named() const { return named_; }
    // The name was opened but is not a regular file (file() is then null).
    bool not_regular() const { return not_regular_; }
    // Closes a named file now; false when closing reports an error (unwritten data).
    bool Close();

  private:
    TextStream(std::FILE* file, bool named) : file_(file), named_(named) {}
    std::FILE* file_;
    bool named_;
    bool not_regular_ = false;
};

// "<op>: file <name><rest>": how every message about a file begins.
std::string FileMessage(const char* op, const char* name, const char* rest);
// The refusal of a stream that gave no file: "<op>: file <name> can't be opened\n" or, for an
// input that is not a regular file, "<op>: file <name> is not a regular file\n".
std::string Unopened(const char* op, const char* name, const TextStream& stream);
// Whether stream gave no file; *error is then Unopened's message.
bool RefuseUnopened(const TextStream& stream, const char* op, const char* name, std::string* error);
// "<op>: file <name> could not be written completely\n"
std::string Unwritten(const char* op, const char* name);

// Reads white-space separated decimal integers from large blocks of a file. A standard
// stream is read a line at a time instead, so that nothing beyond the last record is taken
// from it and an interactive input is never waited on for more than one line. While stop
// (when given) is nonzero, reading ends with kInterrupted: standard input is waited on in
// short slices so that an empty pipe or a silent terminal never holds the caller.
class TextReader {
  public:
    enum class Status { kOk, kEnd, kNotNumber, kOutOfRange, kReadError, kInterrupted };

    explicit TextReader(const TextStream& stream, const volatile int* stop = nullptr);

    // Skips white space (line breaks included) and reads one integer.
    Status ReadInt(int32_t* value) {
        if (pos_ < line_limit_) {
            const char* p = pos_;
            if (ParseOnLine(&p, value)) {
                pos_ = p;
                item_line_ = line_;
                return Status::kOk;
            }
        }
        return ReadIntSlow(value);
    }
    // Reads a record of kCount integers with ReadInt, then discards the rest of its line as
    // SkipLine does. record_line() is then the line of its first integer.
    template <int kCount>
    Status ReadRecord(int32_t (&values)[kCount]) {
        // Most records stand on one line whose end is already in the block: read them here
        // with a local cursor, and leave every other case to the item-by-item route.
        if (pos_ < line_limit_) {
            const char* p = pos_;
            int got = 0;
            while (got < kCount && ParseOnLine(&p, &values[got])) ++got;
            if (got == kCount) {
                // Rests of lines are short (a newline, or " L" before it): no call for them.
                while (*p != '\n') ++p;
                pos_ = p + 1;
                record_line_ = item_line_ = line_;
                ++line_;
                return Status::kOk;
            }
        }
        return ReadRecordSlow(values, kCount);
    }
    // Skips white space and takes the next character, whatever it is.
    Status ReadLetter(char* letter);
    // Discards the rest of the current line, its newline included; stops at the end of input.
    void SkipLine() {
        if (pos_ < line_limit_) {
            // Rests of lines are short (a newline, or " L" before it): no call for them.
            while (*pos_ != '\n') ++pos_;
            ++pos_;
            ++line_;
            return;
        }
        SkipLineSlow();
    }

    // Line of the item read last (1-based).
    int64_t item_line() const { return item_line_; }
    int64_t record_line() const { return record_line_; }
    // Line of the reading position: where an item that failed to read starts, or at the end
    // of input the last line that the input has; when stopped, the line that was waited on.
    int64_t line() const {
        const bool after_last_newline =
            !interrupted_ && pos_ == end_ && end_ > buffer_ && end_[-1] == '\n';
        return after_last_newline && line_ > 1 ? line_ - 1 : line_;
    }

    // Bytes of the input consumed so far: where the next item would be read from. A named
    // file's reader that has just finished a line is at that line's end.
    uint64_t offset() const { return consumed_ + static_cast<uint64_t>(pos_ - buffer_); }

    static bool IsDigitChar(char c) { return static_cast<unsigned char>(c - '0') < 10; }
    // Reads an integer of one to nine digits (so within 32 bits) after blanks at *at, which
    // must lie before the line's newline in the buffer; false, with *at unchanged, for every
    // other case.
    static bool ParseOnLine(const char** at, int32_t* value) {
        const char* p = *at;
        while (*p == ' ') ++p;
        const bool negative = *p == '-';
        if (negative) ++p;
        const char* first = p;
        uint32_t magnitude = 0;
        // The line's newline stops this loop inside the block; the sum may wrap for more than
        // nine digits, which are then left to the slow route.
        while (IsDigitChar(*p)) magnitude = magnitude * 10 + static_cast<uint32_t>(*p++ - '0');
        if (static_cast<size_t>(p - first) - 1 >= 9) return false;
        *value = negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
        *at = p;
        return true;
    }

  private:
    static constexpr uint64_t kMagnitudeLimit = uint64_t{1} << 31;
    Status ReadIntSlow(int32_t* value);
    Status ReadRecordSlow(int32_t* values, int count);
    void SkipLineSlow();
    bool Refill();
    bool RefillByLine();
    // Why Refill gave nothing: the end, a read error or the stop flag.
    Status EndStatus() const {
        return interrupted_ ? Status::kInterrupted : failed_ ? Status::kReadError : Status::kEnd;
    }
    Status SkipSpace();

    static constexpr size_t kBlock = 1 << 20;
    static constexpr size_t kFallback = 1 << 12;

    std::FILE* file_;
    const volatile int* stop_;
    bool by_line_;
    std::unique_ptr<char[]> block_;
    char fallback_[kFallback];  // when the heap cannot spare a block
    char* buffer_;
    size_t capacity_;
    const char* pos_ = nullptr;
    const char* end_ = nullptr;
    // Just past the block's last newline: below it, the current line's end is in the block.
    const char* line_limit_ = nullptr;
    bool failed_ = false;
    bool interrupted_ = false;
    uint64_t consumed_ = 0;  // bytes of the blocks before the current one
    int64_t line_ = 1;
    int64_t item_line_ = 1;
    int64_t record_line_ = 1;
};

// What a failed read means, for a message.
const char* Describe(TextReader::Status status);

// "<op>: file <name>, line <line>: <what>\n"
std::string FileFault(const char* op, const char* name, int64_t line, const std::string& what);

// The kinds of toolkit file. Each is marked by the letter after its header's numbers, written
// in upper case and read in either.
struct FileType {
    char letter;
    const char* reader;  // the operations' names, as their messages begin
    const char* writer;
    bool counts_edges;    // the header holds an edge count between n and the letter
    const char* refusal;  // what the reader says, after the file's name, of another letter
    const char* item;     // what n counts, one and many
    const char* items;
    // Faults about n name the line of the header's letter rather than that of n (they differ
    // only when the header runs over several lines).
    bool faults_at_letter;
};
// Constants of each translation unit (no shared symbol): both plug-ins carry the toolkit.
constexpr FileType kGraphFile = {
    'U',      "ReadGraph", "WriteGraph", true, " does not contain an undirected graph\n",
    "vertex", "vertices",  false};
constexpr FileType kPointFile = {'E',     "ReadEuclid", "WriteEuclid", false, " isn't Euclidean\n",
                                 "point", "points",     true};
constexpr FileType kMatrixFile = {
    'M', "ReadMatrix", "WriteMatrix", false, " isn't a distance matrix\n", "point", "points", true};

struct FileHeader {
    int32_t n = 0;
    int64_t line = 1;  // the line that faults about n name
};

// Reads a header of type: n, the edge count when the type has one, and the letter, then
// discards the rest of the line. Stores n into *count (when given) as soon as it is read. A
// letter of
// another type, or a non-number where the edge count stands (the letter comes first there),
// is refused with the type's refusal; a negative n is a fault.
bool ReadFileHeader(TextReader* in, const FileType& type, const char* name, int32_t* count,
                    FileHeader* header, std::string* error);

// Refuses, with "the file is too short for <n> <items>", a large table (16 MiB or more) for a
// named regular file of fewer than min_bytes bytes (see LargeTableForShortFile).
bool RefuseShortFile(const TextStream& stream, const FileType& type, const char* name,
                     const FileHeader& header, uint64_t table_bytes, uint64_t min_bytes,
                     std::string* error);

// Builds output in a buffer and hands it to the stream in large writes; remembers a failure.
class TextWriter {
  public:
    explicit TextWriter(TextStream* stream);

    void Int(int32_t value);
    void Char(char c) {
        if (used_ == capacity_) Drain();
        buffer_[used_++] = c;
    }
    void Text(const char* text);
    // Writes out what is buffered, flushes and closes a named file; false when any write failed.
    bool Finish();

  private:
    static constexpr size_t kBlock = 1 << 16;
    static constexpr size_t kFallback = 1 << 10;
    void Drain();

    TextStream* stream_;
    std::unique_ptr<char[]> block_;
    char fallback_[kFallback];
    char* buffer_;
    size_t capacity_;
    size_t used_ = 0;
    bool failed_ = false;
};

// The header line of a file of type: n, the edge count when the type has one, the letter.
void WriteFileHeader(TextWriter* out, const FileType& type, int32_t n, int32_t edges);

// Opens file name (empty: standard output) for a writer of type, lets body(TextWriter*) write
// the whole file, and finishes it; false, with the message in *error, when the file cannot be
// opened or not all of it was written.
template <typename Body>
bool WriteTypedFile(const FileType& type, const char* name, std::string* error, Body&& body) {
    TextStream stream = TextStream::OpenOutput(name);
    if (stream.file() == nullptr) {
        *error = Unopened(type.writer, name, stream);
        return false;
    }
    TextWriter out(&stream);
    body(&out);
    if (!out.Finish()) {
        *error = Unwritten(type.writer, name);
        return false;
    }
    return true;
}

// Runs a reader's or writer's body with a place for its failure's message (the caller's, or a
// scratch one when the caller passed none), so that running out of memory, even while that
// message is being built, gives the caller a plain failure instead of an exception.
template <typename Result, typename Body>
Result WithoutThrowing(const char* op, std::string* error, Result failure, Body&& body) noexcept {
    std::string scratch;
    std::string* message = error != nullptr ? error : &scratch;
    try {
        return body(message);
    } catch (const std::bad_alloc&) {
        try {
            *message = std::string(op) + ": out of memory\n";
        } catch (const std::bad_alloc&) {
            message->clear();
        }
        return failure;
    }
}

}  // namespace talvisk

#endif

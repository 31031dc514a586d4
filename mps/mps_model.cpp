#include "mps/mps_model.h"

#include "process/child_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <CoinError.hpp>
#include <CoinMessageHandler.hpp>
#include <CoinMpsIO.hpp>
#include <CoinPackedMatrix.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <limits>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

namespace mps {

using proc::ChildOutcome;
using proc::runInChild;
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// File values at or beyond this magnitude are infinite (the COIN-OR convention).
constexpr double kFileInfinity = 1e30;

double finiteOrInf(double v) {
    if (v >= kFileInfinity) return kInf;
    if (v <= -kFileInfinity) return -kInf;
    return v;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Keeps CoinMpsIO's messages off standard output; the first one explains a failed read.
class CapturingHandler : public CoinMessageHandler {
  public:
    CapturingHandler() { setLogLevel(0); }
    int print() override {
        if (first_.empty()) {
            first_ = messageBuffer();
            while (!first_.empty() && std::isspace(static_cast<unsigned char>(first_.back())))
                first_.pop_back();
        }
        return 0;
    }
    CoinMessageHandler* clone() const override { return new CapturingHandler(*this); }
    const std::string& first() const { return first_; }

  private:
    std::string first_;
};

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
        if (avail_ >= 2 && static_cast<unsigned char>(in_[0]) == 0x1f &&
            static_cast<unsigned char>(in_[1]) == 0x8b) {
            std::memset(&z_, 0, sizeof z_);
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
            if (produced > 0) return produced;
        }
        return 0;
    }

    bool compressed() const { return gzip_; }

  private:
    // Moves what is left to the front of the buffer and reads more after it.
    bool fill(std::string& error) {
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

// Calls fn(line, lineNumber) for every line of a plain or gzip file; fn returns false to stop.
// The line ends where CoinMpsIO ends it: before the first control character other than a tab
// (a NUL included). Of a longer line, the first kLineCap characters are kept, so a file without
// line breaks costs no more memory than that.
constexpr size_t kLineCap = 1 << 16;

// With toEnd, a gzip file is read to its end even when fn stops early, so that damage after
// the last line wanted is still found.
template <class Fn>
bool forEachLine(const std::string& path, std::string& error, Fn fn, bool toEnd = false) {
    ByteSource source;
    if (!source.open(path, error)) return false;
    std::string line;
    long number = 0;
    bool stopped = false;
    auto emit = [&] {
        const auto stop = std::find_if(line.begin(), line.end(), [](char ch) {
            return static_cast<unsigned char>(ch) < ' ' && ch != '\t';
        });
        line.erase(stop, line.end());
        stopped = !fn(line, ++number);
        line.clear();
    };
    auto append = [&](const char* from, const char* to) {
        line.append(from, std::min(static_cast<size_t>(to - from), kLineCap - line.size()));
    };
    std::vector<char> buf(1 << 16);
    long got = 0;
    while (!stopped && (got = source.read(buf.data(), buf.size(), error)) > 0) {
        const char* p = buf.data();
        const char* end = p + got;
        while (!stopped && p < end) {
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
    if (!stopped && !line.empty()) emit();  // a last line without a line break
    if (toEnd && source.compressed())
        while ((got = source.read(buf.data(), buf.size(), error)) > 0) {
        }
    return got >= 0;
}

std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

std::string upper(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// What CoinMpsIO itself does not handle: it ignores OBJSENSE (and fails on the one-line
// form or on a repeated section), and it skips a quadratic objective without a word.
//
// The rest is refused here because CoinMpsIO gets it wrong: on sections out of order, missing
// or named in lower case, on a line that starts with anything but a space, or without ENDATA
// it gives up and leaks its work arrays (12-76 kB a call); a file that does not begin with NAME
// goes to a reader of another format that sizes its arrays from uninitialised counts and
// reports an empty model; a name longer than its field buffer overruns it. A missing RHS
// section, which MPS allows but CoinMpsIO takes for such a fault, is put into the copy it
// reads, as are blank lines before NAME, which it refuses.
enum class Section { None, Name, Rows, Columns, Rhs, Ranges, Bounds };

struct FileScan {
    int sense = 1;
    // Lines that CoinMpsIO gets in another form, in ascending order.
    std::vector<std::pair<long, std::string>> rewritten;
    long rhsBefore = 0;  // without an RHS section: the line an empty one goes before
    long endLine = 0;    // the ENDATA line; 0 without one
};

constexpr size_t kMaxLine = MAX_CARD_LENGTH - 3;  // CoinMpsIO splits longer lines; one to spare
constexpr size_t kMaxWord = COIN_MAX_FIELD_LENGTH - 1;  // its name and value buffers
// CoinMpsIO's fixed-column reading dereferences a null pointer when a line's last field starts
// in column 15 and runs past column 22 (as in " FR BND       LONG_COLUMN_NAME"); one column
// later it reads the field as a name like any other.
constexpr size_t kFieldThree = 14, kFieldThreeWidth = 8;

bool lastFieldTrapsCoinMpsIo(const std::string& line) {
    size_t end = line.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(line[end - 1]))) --end;
    size_t start = end;
    while (start > 0 && !std::isspace(static_cast<unsigned char>(line[start - 1]))) --start;
    return start == kFieldThree && end - start > kFieldThreeWidth;
}

// CoinMpsIO expands the tabs of a BOUNDS line to its field columns itself, aborting the process
// on an assertion when the line is 81 characters or longer and writing past its buffer after
// the third tab stop. Done here instead, so no tab reaches it; a tab past the stops is a space.
std::string expandBoundsTabs(const std::string& line) {
    static const size_t kStops[] = {4, 14, 24};
    std::string out;
    size_t stop = 0;
    for (char ch : line) {
        if (ch != '\t') {
            out += ch;
            continue;
        }
        while (stop < 3 && out.size() >= kStops[stop]) ++stop;
        if (stop < 3)
            out.resize(kStops[stop++], ' ');
        else
            out += ' ';
    }
    return out;
}

bool parseSense(const std::string& word, int& sense) {
    const std::string w = upper(word);
    if (w == "MAX" || w == "MAXIMIZE" || w == "MAXIMISE") {
        sense = -1;
        return true;
    }
    if (w == "MIN" || w == "MINIMIZE" || w == "MINIMISE") {
        sense = 1;
        return true;
    }
    return false;
}

const char* sectionName(Section s) {
    switch (s) {
        case Section::Name:
            return "NAME";
        case Section::Rows:
            return "ROWS";
        case Section::Columns:
            return "COLUMNS";
        case Section::Rhs:
            return "RHS";
        case Section::Ranges:
            return "RANGES";
        case Section::Bounds:
            return "BOUNDS";
        case Section::None:
            break;
    }
    return "";
}

Section sectionOf(const std::string& key) {
    for (Section s : {Section::Name, Section::Rows, Section::Columns, Section::Rhs, Section::Ranges,
                      Section::Bounds})
        if (key == sectionName(s)) return s;
    return Section::None;
}

bool isOneOf(const std::string& word, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (word == w) return true;
    return false;
}

bool isNumber(const std::string& word) {
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0';
}

// A number too large for a double, which CoinMpsIO would read as infinite without a word.
bool overflows(const std::string& word) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0' && errno == ERANGE && std::isinf(v);
}

bool scanFile(const std::string& path, FileScan& scan, std::string& error) {
    static const char* const kUnsupported[] = {"QUADOBJ",  "QMATRIX", "QSECTION",  "QCMATRIX",
                                               "CSECTION", "SOS",     "INDICATORS"};
    Section section = Section::None;
    bool seen[7] = {};  // by Section
    bool hasObjective = false;
    bool awaitingSense = false;
    long objsenseHeader = 0;
    int seenSense = 0;  // 0 until an OBJSENSE value is read
    std::string fault;
    auto fail = [&](long line, const std::string& what) {
        fault = "line " + std::to_string(line) + ": " + what;
        return false;
    };
    auto takeSense = [&](const std::string& word, long line) {
        int s = 1;
        if (!parseSense(word, s))
            return fail(line, "OBJSENSE must be MAX or MIN, not " + quoted(word));
        if (seenSense != 0 && s != seenSense)
            return fail(line, "a second OBJSENSE contradicts the first");
        seenSense = s;
        return true;
    };
    // Entering section next at line: the order NAME ROWS COLUMNS RHS [RANGES] [BOUNDS] ENDATA,
    // each at most once; RHS may be left out.
    auto enter = [&](Section next, long line, const std::string& key) {
        if (!seen[static_cast<int>(Section::Name)] && next != Section::Name)
            return fail(line, "the file must begin with a NAME line, not " + key);
        if (next != Section::None && seen[static_cast<int>(next)])
            return fail(line, "a second " + key + (next == Section::Name ? " line" : " section"));
        if (next != Section::None && next < section)
            return fail(line, "the " + key + " section must come before " + sectionName(section));
        const Section last = next == Section::None ? Section::Bounds : next;
        if (last >= Section::Columns && !seen[static_cast<int>(Section::Rows)])
            return fail(line, "no ROWS section before " + key);
        if (last >= Section::Rhs && !seen[static_cast<int>(Section::Columns)])
            return fail(line, "no COLUMNS section before " + key);
        if (last > Section::Rhs && !seen[static_cast<int>(Section::Rhs)] && scan.rhsBefore == 0)
            scan.rhsBefore = line;
        if (next != Section::None) {
            seen[static_cast<int>(next)] = true;
            section = next;
        }
        return true;
    };
    auto onLine = [&](const std::string& line, long number) {
        if (line.size() > kMaxLine)
            return fail(number, "longer than " + std::to_string(kMaxLine) + " characters");
        if (!line.empty() && line[0] == '*') return true;
        const std::vector<std::string> words = tokens(line);
        if (words.empty()) {
            if (section == Section::None) scan.rewritten.emplace_back(number, "*");
            return true;
        }
        for (const std::string& w : words)
            if (w.size() > kMaxWord)
                return fail(number, "a name or value longer than " + std::to_string(kMaxWord) +
                                        " characters");
        const bool header = line[0] != ' ';
        if (line[0] == '\t') return fail(number, "a data line must begin with a space, not a tab");
        if (awaitingSense) {
            if (header) return fail(objsenseHeader, "OBJSENSE without MAX or MIN");
            awaitingSense = false;
            scan.rewritten.emplace_back(number, "*");
            return takeSense(words[0], number);
        }
        if (!header) {
            if (section >= Section::Columns) {
                std::string text = line;
                if (section == Section::Bounds && text.find('\t') != std::string::npos)
                    text = expandBoundsTabs(text);
                if (lastFieldTrapsCoinMpsIo(text)) text.insert(kFieldThree, 1, ' ');
                if (text.size() > kMaxLine)
                    return fail(number, "longer than " + std::to_string(kMaxLine) +
                                            " characters with its tabs expanded");
                if (text != line) scan.rewritten.emplace_back(number, std::move(text));
                for (const std::string& w : words)
                    if (overflows(w))
                        return fail(number, "the value " + quoted(w) +
                                                " is beyond the range of double precision");
            }
            switch (section) {
                case Section::None:
                    return fail(number, "the file must begin with a NAME line");
                case Section::Name:
                    return fail(number, "a data line before the ROWS section");
                case Section::Rows:
                    if (!isOneOf(words[0], {"N", "E", "L", "G"}))
                        return fail(number,
                                    "row type " + quoted(words[0]) + " is not N, E, L or G");
                    if (words[0] == "N") hasObjective = true;
                    return true;
                case Section::Bounds:
                    if (!isOneOf(words[0],
                                 {"UP", "LO", "FX", "FR", "MI", "PL", "BV", "LI", "UI", "SC"}))
                        return fail(number, "bound type " + quoted(words[0]) +
                                                " is not UP, LO, FX, FR, MI, PL, BV, LI, UI or SC");
                    // CoinMpsIO takes a missing value for 0.
                    if (isOneOf(words[0], {"UP", "LO", "FX", "LI", "UI"}) &&
                        (words.size() < 3 || !isNumber(words.back())))
                        return fail(number, "the " + words[0] + " bound has no value");
                    return true;
                default:
                    return true;
            }
        }
        const std::string& key = words[0];
        if (upper(key) == "OBJSENSE") {
            scan.rewritten.emplace_back(number, "*");
            if (words.size() > 1) return takeSense(words[1], number);
            awaitingSense = true;
            objsenseHeader = number;
            return true;
        }
        if (key == "ENDATA") {
            if (!enter(Section::None, number, key)) return false;
            scan.endLine = number;
            return false;
        }
        for (const char* name : kUnsupported) {
            if (upper(key) == name)
                return fail(number,
                            "the " + upper(key) +
                                " section cannot be passed to korvane (linear models only)");
        }
        const Section next = sectionOf(key);
        if (next == Section::None) {
            const bool lowerCase = sectionOf(upper(key)) != Section::None || upper(key) == "ENDATA";
            return fail(number, "unknown section " + quoted(key) +
                                    (lowerCase ? " (section names are in capitals)" : ""));
        }
        return enter(next, number, key);
    };
    // Read to the end, so that damage after ENDATA in a gzip file is found too.
    const bool readOk = forEachLine(path, error, onLine, true);
    if (!readOk && fault.empty()) return false;
    if (fault.empty() && awaitingSense)
        fault = "line " + std::to_string(objsenseHeader) + ": OBJSENSE without MAX or MIN";
    if (fault.empty() && scan.endLine == 0) fault = "has no ENDATA line; the file may be cut short";
    if (fault.empty() && !hasObjective) fault = "has no objective (N) row";
    if (!fault.empty()) {
        error = quoted(path) + " " + fault;
        return false;
    }
    if (seenSense != 0) scan.sense = seenSense;
    return true;
}

// The plain copy of the file that CoinMpsIO reads: every line as the scan saw it, OBJSENSE
// lines and blank lines before NAME as comments, nothing after ENDATA, tabs of BOUNDS lines
// expanded, the last field of the lines that trap it moved one column on, and an empty RHS
// section when the file has none.
bool writeCleanCopy(const std::string& source, const FileScan& scan, std::FILE* out,
                    std::string& error) {
    size_t next = 0;
    bool written = true;
    const bool read = forEachLine(source, error, [&](const std::string& line, long number) {
        if (number == scan.rhsBefore && std::fputs("RHS\n", out) < 0) return written = false;
        const std::string* text = &line;
        if (next < scan.rewritten.size() && scan.rewritten[next].first == number)
            text = &scan.rewritten[next++].second;
        written = std::fputs(text->c_str(), out) >= 0 && std::fputc('\n', out) != EOF;
        // What follows ENDATA is not checked, and CoinMpsIO may read a line of it.
        return written && number != scan.endLine;
    });
    if (!read) return false;
    if (!written || std::fflush(out) != 0 || std::ferror(out)) {
        error = std::string("cannot write the copy of the model that is read: ") +
                std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

// The copy lives in TMPDIR without a name (O_TMPFILE, or a name removed at once where the file
// system cannot do that), so nothing is left behind when the host is killed while it reads.
// The reading child, which keeps none of the host's descriptors, opens it through the host's
// /proc entry; the host's descriptor is closed when this goes away.
class FilteredCopy {
  public:
    FilteredCopy() = default;
    ~FilteredCopy() {
        if (fd_ >= 0) ::close(fd_);
    }
    FilteredCopy(const FilteredCopy&) = delete;
    FilteredCopy& operator=(const FilteredCopy&) = delete;

    bool write(const std::string& source, const FileScan& scan, std::string& error) {
        const char* env = std::getenv("TMPDIR");
        const std::string dir = env && *env ? env : "/tmp";
        fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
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
            error = std::string("cannot write the copy of the model that is read: ") +
                    std::strerror(errno);
            return false;
        }
        insertedAt_ = scan.rhsBefore;
        bool ok = writeCleanCopy(source, scan, out, error);
        if (std::fclose(out) != 0 && ok) {
            error = std::string("cannot write the copy of the model that is read: ") +
                    std::strerror(errno);
            ok = false;
        }
        return ok;
    }
    const std::string& path() const { return path_; }
    // The file's line number for a line number of the copy.
    long fileLine(long copyLine) const {
        return insertedAt_ != 0 && copyLine > insertedAt_ ? copyLine - 1 : copyLine;
    }

  private:
    int fd_ = -1;
    std::string path_;
    long insertedAt_ = 0;
};

// The file itself, or the file with ".gz" added when only that exists.
bool resolvePath(const std::string& filename, std::string& path, std::string& error) {
    if (filename.empty()) {
        error = "the file name is empty";
        return false;
    }
    struct stat st;
    if (::stat(filename.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            error = quoted(filename) + " is not a file";
            return false;
        }
        path = filename;
    } else {
        const int why = errno;
        const std::string gz = filename + ".gz";
        if (::stat(gz.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            path = gz;
        } else {
            error = "cannot open " + quoted(filename) + ": " + std::strerror(why);
            return false;
        }
    }
    // CoinMpsIO reads standard input for these names.
    if (path == "-" || path == "stdin") path = "./" + path;
    return true;
}

bool copyModel(const CoinMpsIO& io, const std::string& path, int sense, MpsModel& model,
               std::string& error) {
    const int nrows = io.getNumRows();
    const int ncols = io.getNumCols();
    if (ncols == 0) {
        error = quoted(path) + " has no columns";
        return false;
    }
    model.name = io.getProblemName() ? io.getProblemName() : "";
    model.sense = sense;
    model.nrows = nrows;
    model.ncols = ncols;
    model.objectiveConstant = io.objectiveOffset() == 0 ? 0.0 : -io.objectiveOffset();

    // CoinMpsIO takes a repeated row name with only a line on standard output; which row
    // then gets the entries is anyone's guess.
    std::unordered_set<std::string> seen;
    for (int i = 0; i < nrows; ++i) {
        const char* rowName = io.rowName(i);
        if (rowName && !seen.insert(rowName).second) {
            error = quoted(path) + ": row name " + quoted(rowName) + " is given twice";
            return false;
        }
    }
    seen.clear();
    for (int j = 0; j < ncols; ++j) {
        const char* colName = io.columnName(j);
        if (colName && !seen.insert(colName).second) {
            error = quoted(path) + ": column name " + quoted(colName) + " is given twice";
            return false;
        }
    }

    const double* obj = io.getObjCoefficients();
    const double* collb = io.getColLower();
    const double* colub = io.getColUpper();
    model.c.resize(ncols);
    model.lb.resize(ncols);
    model.ub.resize(ncols);
    model.vartype.assign(ncols, 'C');
    for (int j = 0; j < ncols; ++j) {
        const int kind = io.isIntegerOrSemiContinuous(j);
        if (kind >= 2) {  // 2 semi-continuous, 3 semi-continuous integer
            error = quoted(path) + ": column " + quoted(io.columnName(j)) +
                    " is semi-continuous, which korvane cannot express";
            return false;
        }
        model.c[j] = obj[j];
        model.lb[j] = finiteOrInf(collb[j]);
        model.ub[j] = finiteOrInf(colub[j]);
        if (kind == 1) model.vartype[j] = model.lb[j] == 0 && model.ub[j] == 1 ? 'B' : 'I';
    }

    const char* rowSense = io.getRowSense();
    const double* rowlb = io.getRowLower();
    const double* rowub = io.getRowUpper();
    model.b.resize(nrows);
    model.rangevar.assign(nrows, 0.0);
    model.ctype.assign(nrows, 'L');
    for (int i = 0; i < nrows; ++i) {
        const double lo = finiteOrInf(rowlb[i]);
        const double up = finiteOrInf(rowub[i]);
        char letter = rowSense[i];
        if (letter == 'R' || letter == 'N') {
            if (std::isinf(lo) && std::isinf(up)) {
                letter = 'L';
            } else if (std::isinf(lo)) {
                letter = 'L';
            } else if (std::isinf(up)) {
                letter = 'G';
            } else if (lo == up) {
                letter = 'E';
            } else {
                letter = 'R';
                model.rangevar[i] = up - lo;
            }
        }
        model.ctype[i] = letter;
        switch (letter) {
            case 'L':
                model.b[i] = up;
                break;
            case 'G':
            case 'E':
            case 'R':
                model.b[i] = lo;
                break;
        }
        if (letter == 'L' && std::isinf(lo) && std::isinf(up)) model.b[i] = kInf;
    }

    const CoinPackedMatrix* byCol = io.getMatrixByCol();
    model.colStart.assign(ncols + 1, 0);
    if (byCol && ncols > 0) {
        const CoinBigIndex* starts = byCol->getVectorStarts();
        const int* lengths = byCol->getVectorLengths();
        const int* rows = byCol->getIndices();
        const double* elems = byCol->getElements();
        const int stored = std::min(ncols, byCol->getNumCols());
        std::vector<std::pair<int, double>> entries;
        for (int j = 0; j < ncols; ++j) {
            entries.clear();
            if (j < stored) {
                for (CoinBigIndex k = starts[j]; k < starts[j] + lengths[j]; ++k)
                    if (elems[k] != 0) entries.emplace_back(rows[k], elems[k]);
            }
            std::sort(entries.begin(), entries.end(),
                      [](const auto& x, const auto& y) { return x.first < y.first; });
            for (size_t k = 0; k < entries.size(); ++k) {
                // CoinMpsIO sums a repeated entry but counts it as an error, so none
                // reaches here; merging keeps the host's sparse form valid regardless.
                if (k > 0 && entries[k].first == entries[k - 1].first) {
                    model.value.back() += entries[k].second;
                    continue;
                }
                model.rowIndex.push_back(entries[k].first);
                model.value.push_back(entries[k].second);
            }
            model.colStart[j + 1] = static_cast<int64_t>(model.rowIndex.size());
        }
    }
    return true;
}

// CoinMpsIO's message about the copy as one about the file: its name, and "at line N"
// counted in the file.
std::string aboutFile(std::string message, const FilteredCopy& copy, const std::string& path) {
    for (size_t at = message.find(copy.path()); at != std::string::npos;
         at = message.find(copy.path(), at + path.size()))
        message.replace(at, copy.path().size(), path);
    static const std::string kAt = "at line ";
    const size_t at = message.find(kAt);
    if (at == std::string::npos) return message;
    const size_t from = at + kAt.size();
    size_t to = from;
    while (to < message.size() && std::isdigit(static_cast<unsigned char>(message[to]))) ++to;
    if (to == from || to - from > 9) return message;
    const long line = std::stol(message.substr(from, to - from));
    return message.substr(0, from) + std::to_string(copy.fileLine(line)) + message.substr(to);
}

// The model travels from the reading child to the caller as plain bytes.
class Packer {
public:
    void number(double v) { raw(&v, sizeof v); }
    void integer(int64_t v) { raw(&v, sizeof v); }
    void text(const std::string& t) {
        integer(static_cast<int64_t>(t.size()));
        out_.append(t);
    }
    template <typename T>
    void list(const std::vector<T>& v) {
        integer(static_cast<int64_t>(v.size()));
        raw(v.data(), v.size() * sizeof(T));
    }
    std::string take() { return std::move(out_); }

private:
    void raw(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
    std::string out_;
};

class Unpacker {
public:
    explicit Unpacker(const std::string& in) : in_(in) {}
    bool number(double& v) { return raw(&v, sizeof v); }
    bool integer(int64_t& v) { return raw(&v, sizeof v); }
    bool text(std::string& t) {
        int64_t n = 0;
        if (!integer(n) || n < 0 || static_cast<uint64_t>(n) > in_.size() - pos_) return false;
        t.assign(in_, pos_, static_cast<size_t>(n));
        pos_ += static_cast<size_t>(n);
        return true;
    }
    template <typename T>
    bool list(std::vector<T>& v) {
        int64_t n = 0;
        if (!integer(n) || n < 0 || static_cast<uint64_t>(n) > (in_.size() - pos_) / sizeof(T))
            return false;
        v.resize(static_cast<size_t>(n));
        return raw(v.data(), v.size() * sizeof(T));
    }
    bool done() const { return pos_ == in_.size(); }

private:
    bool raw(void* p, size_t n) {
        if (n > in_.size() - pos_) return false;
        if (n > 0) std::memcpy(p, in_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    const std::string& in_;
    size_t pos_ = 0;
};

std::string packRead(bool ok, const MpsModel& m, const std::string& error) {
    Packer p;
    p.integer(ok ? 1 : 0);
    p.text(error);
    p.text(m.name);
    p.integer(m.sense);
    p.integer(m.nrows);
    p.integer(m.ncols);
    p.list(m.c);
    p.list(m.colStart);
    p.list(m.rowIndex);
    p.list(m.value);
    p.list(m.b);
    p.text(m.ctype);
    p.list(m.lb);
    p.list(m.ub);
    p.list(m.rangevar);
    p.text(m.vartype);
    p.number(m.objectiveConstant);
    return p.take();
}

bool unpackRead(const std::string& bytes, bool& ok, MpsModel& m, std::string& error) {
    Unpacker u(bytes);
    int64_t flag = 0, sense = 0;
    const bool whole = u.integer(flag) && u.text(error) && u.text(m.name) && u.integer(sense) &&
                       u.integer(m.nrows) && u.integer(m.ncols) && u.list(m.c) &&
                       u.list(m.colStart) && u.list(m.rowIndex) && u.list(m.value) &&
                       u.list(m.b) && u.text(m.ctype) && u.list(m.lb) && u.list(m.ub) &&
                       u.list(m.rangevar) && u.text(m.vartype) && u.number(m.objectiveConstant) &&
                       u.done();
    ok = flag == 1;
    m.sense = static_cast<int>(sense);
    return whole;
}

// CoinMpsIO's part of the reading: the checked copy of the file into model.
bool readWithCoinMpsIO(const FilteredCopy& copy, const std::string& path, const FileScan& scan,
                       MpsModel& model, std::string& error) {
    CapturingHandler handler;
    CoinMpsIO io;
    io.passInMessageHandler(&handler);
    // CoinMpsIO's own infinity stays at its default: set to 1e30 it turns a G row whose rhs
    // is -1e30 into a row >= 0. Values are mapped to +-Inf afterwards instead.
    // An empty extension keeps CoinMpsIO from adding ".mps" to the name.
    // What CoinMpsIO prints past its handler (a repeated name) goes nowhere: it reads in a
    // child process whose standard output is closed off.
    const int rc = io.readMps(copy.path().c_str(), "");
    if (rc != 0) {
        std::string what = handler.first().empty() ? std::string("not a readable MPS file")
                                                   : aboutFile(handler.first(), copy, path);
        // CoinMpsIO adds 100000 to the count when it gives up on the file's structure.
        if (rc > 0 && rc < 100000)
            error = quoted(path) + ": " + std::to_string(rc) + (rc == 1 ? " error" : " errors") +
                    " in the file, the first: " + what;
        else
            error = quoted(path) + " is not a valid MPS file: " + what;
        return false;
    }
    return copyModel(io, path, scan.sense, model, error);
}

bool readResolved(const std::string& path, MpsModel& model, std::string& error) {
    FileScan scan;
    if (!scanFile(path, scan, error)) return false;
    FilteredCopy copy;
    if (!copy.write(path, scan, error)) return false;

    // CoinMpsIO still crashes on some malformed files that the checks above let through; it
    // reads in a child process, so such a file ends the child and not the host.
    ChildOutcome child = runInChild([&] {
        MpsModel read;
        std::string why;
        bool ok = false;
        try {
            ok = readWithCoinMpsIO(copy, path, scan, read, why);
        } catch (const CoinError& e) {
            why = quoted(path) + ": " + e.message();
        } catch (const std::bad_alloc&) {
            why = quoted(path) + ": out of memory";
        } catch (const std::exception& e) {
            why = quoted(path) + ": " + e.what();
        }
        return packRead(ok, read, why);
    });
    if (!child.finished) {
        error = quoted(path) + " could not be read: the MPS reader failed on it (" +
                child.failure + ")";
        return false;
    }
    bool ok = false;
    if (!unpackRead(child.result, ok, model, error)) {
        error = quoted(path) + " could not be read: the MPS reader's result was incomplete";
        return false;
    }
    return ok;
}

}  // namespace

bool cleanMpsFile(const std::string& path, std::FILE* out, int& sense, std::string& error) {
    error.clear();
    sense = 1;
    try {
        FileScan scan;
        if (!scanFile(path, scan, error)) return false;
        sense = scan.sense;
        return writeCleanCopy(path, scan, out, error);
    } catch (const std::bad_alloc&) {
        error = quoted(path) + ": out of memory";
    }
    return false;
}

bool readMpsModel(const std::string& filename, MpsModel& model, std::string& error) {
    model = MpsModel();
    error.clear();
    std::string path;
    bool ok = false;
    try {
        ok = resolvePath(filename, path, error) && readResolved(path, model, error);
    } catch (const CoinError& e) {
        error = quoted(filename) + ": " + e.message();
    } catch (const std::bad_alloc&) {
        error = quoted(filename) + ": out of memory";
    } catch (const std::exception& e) {
        error = quoted(filename) + ": " + e.what();
    }
    if (!ok) {
        model = MpsModel();
        if (error.empty()) error = quoted(filename) + ": cannot be read";
    }
    return ok;
}

}  // namespace mps

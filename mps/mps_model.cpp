#include "mps/mps_model.h"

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
#include <limits>
#include <new>
#include <unordered_set>
#include <utility>

namespace mps {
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

// Calls fn(line, lineNumber) for every line of a plain or gzip file (zlib reads both);
// fn returns false to stop. The line has no end-of-line characters.
template <class Fn>
bool forEachLine(const std::string& path, std::string& error, Fn fn) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + quoted(path) + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    std::string line;
    char chunk[8192];
    long number = 0;
    bool more = true;
    while (more) {
        line.clear();
        bool gotAny = false;
        for (;;) {
            if (!gzgets(f, chunk, sizeof chunk)) {
                more = false;
                break;
            }
            gotAny = true;
            line += chunk;
            if (!line.empty() && line.back() == '\n') break;
        }
        if (!gotAny) break;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (!fn(line, ++number)) break;
    }
    int zerr = 0;
    const char* ztext = gzerror(f, &zerr);
    bool ok = zerr == Z_OK || zerr == Z_STREAM_END;
    if (!ok) error = "cannot read " + quoted(path) + ": " + (ztext ? ztext : "read error");
    gzclose(f);
    return ok;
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
// Unknown sections and a missing ENDATA are caught here too: CoinMpsIO refuses them as well,
// but leaks its work arrays on that path.
struct FileScan {
    bool hasObjsense = false;
    int sense = 1;
    std::vector<long> objsenseLines;  // lines to leave out of the copy CoinMpsIO reads
    bool ended = false;               // an ENDATA line was seen
};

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

bool scanFile(const std::string& path, FileScan& scan, std::string& error) {
    static const char* const kUnsupported[] = {"QUADOBJ",  "QMATRIX", "QSECTION",  "QCMATRIX",
                                               "CSECTION", "SOS",     "INDICATORS"};
    static const char* const kKnown[] = {"NAME", "ROWS", "COLUMNS", "RHS", "RANGES", "BOUNDS"};
    bool awaitingSense = false;
    long objsenseHeader = 0;
    int seenSense = 0;  // 0 until an OBJSENSE value is read
    std::string fault;
    auto takeSense = [&](const std::string& word, long line) {
        int s = 1;
        if (!parseSense(word, s)) {
            fault = "line " + std::to_string(line) + ": OBJSENSE must be MAX or MIN, not " +
                    quoted(word);
            return false;
        }
        if (seenSense != 0 && s != seenSense) {
            fault = "line " + std::to_string(line) + ": a second OBJSENSE contradicts the first";
            return false;
        }
        seenSense = s;
        return true;
    };
    bool readOk = forEachLine(path, error, [&](const std::string& line, long number) {
        if (line.empty() || line[0] == '*') return true;
        const std::vector<std::string> words = tokens(line);
        if (words.empty()) return true;
        const bool header = !std::isspace(static_cast<unsigned char>(line[0]));
        if (awaitingSense) {
            if (header) {
                fault = "line " + std::to_string(objsenseHeader) + ": OBJSENSE without MAX or MIN";
                return false;
            }
            awaitingSense = false;
            scan.objsenseLines.push_back(number);
            return takeSense(words[0], number);
        }
        if (!header) return true;
        const std::string key = upper(words[0]);
        if (key == "ENDATA") {
            scan.ended = true;
            return false;
        }
        if (key == "OBJSENSE") {
            scan.hasObjsense = true;
            scan.objsenseLines.push_back(number);
            if (words.size() > 1) return takeSense(words[1], number);
            awaitingSense = true;
            objsenseHeader = number;
            return true;
        }
        for (const char* name : kUnsupported) {
            if (key == name) {
                fault = "line " + std::to_string(number) + ": the " + key +
                        " section cannot be passed to korvane (linear models only)";
                return false;
            }
        }
        for (const char* name : kKnown)
            if (key == name) return true;
        fault = "line " + std::to_string(number) + ": unknown section " + quoted(words[0]);
        return false;
    });
    if (!readOk) return false;
    if (fault.empty() && awaitingSense)
        fault = "line " + std::to_string(objsenseHeader) + ": OBJSENSE without MAX or MIN";
    if (fault.empty() && !scan.ended) fault = "has no ENDATA line; the file may be cut short";
    if (!fault.empty()) {
        error = quoted(path) + " " + fault;
        return false;
    }
    if (seenSense != 0) scan.sense = seenSense;
    return true;
}

// A plain copy of the file without its OBJSENSE lines, removed when this goes away.
class FilteredCopy {
  public:
    ~FilteredCopy() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    bool write(const std::string& source, const std::vector<long>& skip, std::string& error) {
        const char* dir = std::getenv("TMPDIR");
        std::string templ = std::string(dir && *dir ? dir : "/tmp") + "/readmps_XXXXXX";
        std::vector<char> name(templ.begin(), templ.end());
        name.push_back('\0');
        int fd = ::mkstemp(name.data());
        if (fd < 0) {
            error = std::string("cannot make a temporary file: ") + std::strerror(errno);
            return false;
        }
        path_ = name.data();
        FILE* out = ::fdopen(fd, "w");
        if (!out) {
            ::close(fd);
            error = std::string("cannot write a temporary file: ") + std::strerror(errno);
            return false;
        }
        size_t next = 0;
        bool ok = forEachLine(source, error, [&](const std::string& line, long number) {
            if (next < skip.size() && skip[next] == number) {
                ++next;
                return true;
            }
            return std::fputs(line.c_str(), out) >= 0 && std::fputc('\n', out) != EOF;
        });
        if (std::fclose(out) != 0 && ok) {
            error = std::string("cannot write a temporary file: ") + std::strerror(errno);
            ok = false;
        }
        return ok;
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// While alive, file descriptor 1 points at /dev/null: CoinMpsIO prints a few faults (a
// repeated row or column name) straight to standard output, past its message handler.
class SilencedStdout {
  public:
    SilencedStdout() {
        std::fflush(stdout);
        const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (devnull < 0) return;
        saved_ = ::dup(1);
        if (saved_ >= 0 && ::dup2(devnull, 1) < 0) {
            ::close(saved_);
            saved_ = -1;
        }
        ::close(devnull);
    }
    ~SilencedStdout() {
        if (saved_ < 0) return;
        std::fflush(stdout);  // what the reader left in the buffer belongs to the silence
        ::dup2(saved_, 1);
        ::close(saved_);
    }
    SilencedStdout(const SilencedStdout&) = delete;
    SilencedStdout& operator=(const SilencedStdout&) = delete;

  private:
    int saved_ = -1;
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

bool readResolved(const std::string& path, MpsModel& model, std::string& error) {
    FileScan scan;
    if (!scanFile(path, scan, error)) return false;
    FilteredCopy copy;
    std::string readPath = path;
    if (scan.hasObjsense) {
        if (!copy.write(path, scan.objsenseLines, error)) return false;
        readPath = copy.path();
    }

    CapturingHandler handler;
    CoinMpsIO io;
    io.passInMessageHandler(&handler);
    // CoinMpsIO's own infinity stays at its default: set to 1e30 it turns a G row whose rhs
    // is -1e30 into a row >= 0. Values are mapped to +-Inf afterwards instead.
    // An empty extension keeps CoinMpsIO from adding ".mps" to the name.
    int rc = 0;
    {
        SilencedStdout silence;
        rc = io.readMps(readPath.c_str(), "");
    }
    if (rc != 0) {
        std::string what =
            handler.first().empty() ? std::string("not a readable MPS file") : handler.first();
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

}  // namespace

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

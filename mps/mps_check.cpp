/*
 * Checks a model file line by line before CoinMpsIO sees it, and notes which lines must reach
 * CoinMpsIO in another form. scanFile feeds the lines to a FileChecker, which keeps the current
 * section, sends header and data lines to separate checks, and stops at the first fault or at
 * ENDATA. Faults that show only once the reading has ended, such as a missing ENDATA or objective
 * row, are found by finish, which has to run after the last line. Results go into the caller's
 * FileScan; a fault is kept as text and gets the file's name at the end.
 */
#include "mps/mps_check.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "mps/file_messages.h"
#include "mps/gzip_lines.h"

namespace mps {

namespace {

// The order of the values is the order the sections must have in a file: enter and dataLine
// compare them with < and >=, and seen_ is indexed by them.
enum class Section { None, Name, Rows, Columns, Rhs, Ranges, Bounds };

// CoinMpsIO's fixed-column reading dereferences a null pointer when a line's last field starts
// in column 15 and runs past column 22 (as in " FR BND       LONG_COLUMN_NAME"); one column
// later it reads the field as a name like any other.
constexpr size_t kFieldThree = 14, kFieldThreeWidth = 8;

// Trailing white space is not part of the field. In " FR BND       LONG_COLUMN_NAME" the last
// field starts at index 14 (column 15) and has 16 characters, more than 8, so the answer is true.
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
    // Zero-based, so fields start in columns 5, 15 and 25. " UP\tBND\tX1\t4" puts BND at index 4,
    // X1 at 14 and 4 at 24.
    static const size_t kStops[] = {4, 14, 24};
    std::string out;
    size_t stop = 0;
    for (char ch : line) {
        if (ch != '\t') {
            out += ch;
            continue;
        }
        while (stop < 3 && out.size() >= kStops[stop]) ++stop;
        // Stops the text has already reached were skipped above, so the resize can only pad, never
        // cut.
        if (stop < 3)
            out.resize(kStops[stop++], ' ');
        else
            out += ' ';
    }
    return out;
}

std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
        // The word is empty only when white space ends the line; nothing is added then.
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

std::string upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes beyond ASCII may have as plain char.
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// Takes either case, and leaves sense untouched when the word is neither direction.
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

// Matches capitals exactly. ENDATA and unknown words both give None, so headerLine deals with
// ENDATA before it asks here.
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

// The whole word must be consumed: "4" and "1e5" pass, "4x" does not.
bool isNumber(const std::string& word) {
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0';
}

// A number too large for a double, which CoinMpsIO would read as infinite without a word.
bool overflows(const std::string& word) {
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise count against this word.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // ERANGE may also mean underflow, hence the test for infinity: "1e400" overflows, "1e-400"
    // does not, and a written "inf" passes because it raises no range error.
    return end != word.c_str() && *end == '\0' && errno == ERANGE && std::isinf(v);
}

// One pass over the file's lines: takeLine returns false at the first fault (with fault set)
// and at ENDATA.
class FileChecker {
  public:
    explicit FileChecker(FileScan& scan) : scan_(scan) {}

    bool takeLine(const std::string& line, long number) {
        if (line.size() > kMaxLine)
            return fail(number, "longer than " + std::to_string(kMaxLine) + " characters");
        // Comment lines skip the remaining checks, and may stand between OBJSENSE and its value.
        if (!line.empty() && line[0] == '*') return true;
        const std::vector<std::string> words = tokens(line);
        if (words.empty()) {
            // section_ stays None until NAME is accepted; blank lines after that go through
            // unchanged.
            if (section_ == Section::None) scan_.rewritten.emplace_back(number, "*");
            return true;
        }
        for (const std::string& w : words)
            if (w.size() > kMaxWord)
                return fail(number, "a name or value longer than " + std::to_string(kMaxWord) +
                                        " characters");
        const bool header = line[0] != ' ';
        if (line[0] == '\t') return fail(number, "a data line must begin with a space, not a tab");
        if (awaitingSense_) {
            // Reported at the OBJSENSE line, where the value is missing, not at the header that
            // revealed it.
            if (header) return fail(objsenseHeader_, "OBJSENSE without MAX or MIN");
            awaitingSense_ = false;
            scan_.rewritten.emplace_back(number, "*");
            return takeSense(words[0], number);
        }
        return header ? headerLine(words, number) : dataLine(line, words, number);
    }

    // The faults that show only at the end; the reason without the file's name.
    const std::string& finish() {
        // An earlier fault is never replaced. This case is left for a file that ends straight
        // after OBJSENSE, since a following header is refused in takeLine.
        if (fault_.empty() && awaitingSense_)
            fault_ = "line " + std::to_string(objsenseHeader_) + ": OBJSENSE without MAX or MIN";
        if (fault_.empty() && scan_.endLine == 0)
            fault_ = "has no ENDATA line; the file may be cut short";
        if (fault_.empty() && !hasObjective_) fault_ = "has no objective (N) row";
        // Without an OBJSENSE value scan_.sense keeps what it had, 1 in a new FileScan.
        if (fault_.empty() && seenSense_ != 0) scan_.sense = seenSense_;
        return fault_;
    }
    const std::string& fault() const { return fault_; }

  private:
    // Returns false so that a check can record its fault and end the pass in one return statement.
    bool fail(long line, const std::string& what) {
        fault_ = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    bool takeSense(const std::string& word, long line) {
        int s = 1;
        if (!parseSense(word, s))
            return fail(line, "OBJSENSE must be MAX or MIN, not " + quoted(word));
        // A repeat that agrees is accepted: MAX then MAXIMISE are both -1, while MAX then MIN is a
        // fault.
        if (seenSense_ != 0 && s != seenSense_)
            return fail(line, "a second OBJSENSE contradicts the first");
        seenSense_ = s;
        return true;
    }

    bool seen(Section s) const { return seen_[static_cast<int>(s)]; }

    // Entering section next (None: ENDATA) at line: the order NAME ROWS COLUMNS RHS [RANGES]
    // [BOUNDS] ENDATA, each at most once; RHS may be left out.
    bool enter(Section next, long line, const std::string& key) {
        if (!seen(Section::Name) && next != Section::Name)
            return fail(line, "the file must begin with a NAME line, not " + key);
        // Tested before the order, so that a repeated section is called a second one and not a
        // misplaced one.
        if (next != Section::None && seen(next))
            return fail(line, "a second " + key + (next == Section::Name ? " line" : " section"));
        // Catches RHS after RANGES or BOUNDS, and RANGES after BOUNDS; the tests for missing
        // sections cover the earlier ones.
        if (next != Section::None && next < section_)
            return fail(line, "the " + key + " section must come before " + sectionName(section_));
        // ENDATA counts as the last section here, so a file that goes from ROWS straight to ENDATA
        // is refused for its missing COLUMNS.
        const Section last = next == Section::None ? Section::Bounds : next;
        if (last >= Section::Columns && !seen(Section::Rows))
            return fail(line, "no ROWS section before " + key);
        if (last >= Section::Rhs && !seen(Section::Columns))
            return fail(line, "no COLUMNS section before " + key);
        if (last > Section::Rhs && !seen(Section::Rhs) && scan_.rhsBefore == 0)
            scan_.rhsBefore = line;
        if (next != Section::None) {
            seen_[static_cast<int>(next)] = true;
            section_ = next;
        }
        return true;
    }

    bool headerLine(const std::vector<std::string>& words, long number) {
        static const char* const kUnsupported[] = {"QUADOBJ",  "QMATRIX", "QSECTION",  "QCMATRIX",
                                                   "CSECTION", "SOS",     "INDICATORS"};
        const std::string& key = words[0];
        // OBJSENSE does not go through enter: it may come before NAME and leaves the current
        // section as it is. The value may follow on the same line or on the next data line.
        if (upper(key) == "OBJSENSE") {
            scan_.rewritten.emplace_back(number, "*");
            if (words.size() > 1) return takeSense(words[1], number);
            awaitingSense_ = true;
            objsenseHeader_ = number;
            return true;
        }
        if (key == "ENDATA") {
            if (!enter(Section::None, number, key)) return false;
            scan_.endLine = number;
            // False on success too, as nothing after ENDATA is checked; endLine and an empty
            // fault_ tell this from a refusal.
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
            // "rows" gets the hint about capitals, "ROWZ" does not.
            const bool lowerCase = sectionOf(upper(key)) != Section::None || upper(key) == "ENDATA";
            return fail(number, "unknown section " + quoted(key) +
                                    (lowerCase ? " (section names are in capitals)" : ""));
        }
        return enter(next, number, key);
    }

    bool dataLine(const std::string& line, const std::vector<std::string>& words, long number) {
        // Lines of ROWS are not rewritten; from COLUMNS on a line may change its layout before it
        // is copied.
        if (section_ >= Section::Columns) {
            std::string text = line;
            if (section_ == Section::Bounds && text.find('\t') != std::string::npos)
                text = expandBoundsTabs(text);
            // Comes after the tab expansion, which can itself move the last field to column 15.
            // The extra space shifts it to column 16.
            if (lastFieldTrapsCoinMpsIo(text)) text.insert(kFieldThree, 1, ' ');
            // The first length check saw the line as it stands in the file; expanded tabs and the
            // inserted space can push it over the limit.
            if (text.size() > kMaxLine)
                return fail(number, "longer than " + std::to_string(kMaxLine) +
                                        " characters with its tabs expanded");
            if (text != line) scan_.rewritten.emplace_back(number, std::move(text));
            for (const std::string& w : words)
                if (overflows(w))
                    return fail(number, "the value " + quoted(w) +
                                            " is beyond the range of double precision");
        }
        switch (section_) {
            case Section::None:
                return fail(number, "the file must begin with a NAME line");
            case Section::Name:
                return fail(number, "a data line before the ROWS section");
            case Section::Rows:
                if (!isOneOf(words[0], {"N", "E", "L", "G"}))
                    return fail(number, "row type " + quoted(words[0]) + " is not N, E, L or G");
                if (words[0] == "N") hasObjective_ = true;
                return true;
            case Section::Bounds:
                // Of these types, UP, LO, FX, LI and UI need a number as their last word. "UP X1
                // 4", without a bound set name, passes with three words; "UP BND X1" fails because
                // X1 is not a number.
                if (!isOneOf(words[0],
                             {"UP", "LO", "FX", "FR", "MI", "PL", "BV", "LI", "UI", "SC"}))
                    return fail(number, "bound type " + quoted(words[0]) +
                                            " is not UP, LO, FX, FR, MI, PL, BV, LI, UI or SC");
                // CoinMpsIO takes a missing value for 0.
                if (isOneOf(words[0], {"UP", "LO", "FX", "LI", "UI"}) &&
                    (words.size() < 3 || !isNumber(words.back())))
                    return fail(number, "the " + words[0] + " bound has no value");
                return true;
            // COLUMNS, RHS and RANGES lines have no checks beyond those above the switch.
            default:
                return true;
        }
    }

    FileScan& scan_;
    Section section_ = Section::None;
    // Seven slots, one for each Section value; that of None stays false.
    bool seen_[7] = {};  // by Section
    bool hasObjective_ = false;
    bool awaitingSense_ = false;
    // Has a meaning only while awaitingSense_ is true.
    long objsenseHeader_ = 0;
    int seenSense_ = 0;  // 0 until an OBJSENSE value is read
    std::string fault_;
};

}  // namespace

// scan must be a new FileScan: its fields are added to, not reset, and after a failure it may be
// partly filled.
bool scanFile(const std::string& path, FileScan& scan, std::string& error,
              const volatile int* stop) {
    FileChecker checker(scan);
    // Read to the end, so that damage after ENDATA in a gzip file is found too.
    const bool readOk = forEachLine(
        path, error,
        [&checker](const std::string& line, long number) { return checker.takeLine(line, number); },
        true, stop);
    // The reading's own error is returned only when the checker found no fault; otherwise the
    // fault becomes the reason.
    if (!readOk && checker.fault().empty()) return false;
    const std::string& fault = checker.finish();
    if (!fault.empty()) {
        error = quoted(path) + " " + fault;
        return false;
    }
    return true;
}

}  // namespace mps

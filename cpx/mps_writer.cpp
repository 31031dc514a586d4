#include "cpx/mps_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cpx/cpx_api.h"
#include "cpx/number_text.h"

namespace cpx {

namespace {

// The shortest text that reads back as the same double; it fits the 12 places of a fixed
// MPS number field for all ordinary data.
std::string number(double v) {
    // Readers take 1e30 for infinity.
    if (std::isinf(v)) return v > 0 ? "1e+30" : "-1e+30";
    if (v == std::floor(v) && std::fabs(v) < 1e15) return wholeText(v);
    return shortestText(v);
}

// One entry per line in the fixed columns (names at 5 and 15, the number at 25).
void entry(std::FILE* f, const std::string& a, const std::string& b, double v) {
    std::fprintf(f, "    %-8s  %-8s  %s\n", a.c_str(), b.c_str(), number(v).c_str());
}

void boundLine(std::FILE* f, const char* type, const std::string& col, const double* v) {
    if (v)
        std::fprintf(f, " %-2s BND       %-8s  %s\n", type, col.c_str(), number(*v).c_str());
    else
        std::fprintf(f, " %-2s BND       %s\n", type, col.c_str());
}

// A new file beside target under a hidden name of its own, created as fopen would create
// target (mode 0666 less the umask); the descriptor, or -1 with errno set.
int createBeside(const std::string& target, std::string& temp) {
    static std::atomic<unsigned> serial{0};
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp =
            dir + "." + base + ".part-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void writeModel(std::FILE* f, const ModelData& m);

}  // namespace

int writeMpsFile(const ModelData& m, const char* filename) {
    if (!filename) return CPXERR_NULL_POINTER;
    // Through a link, the file it names is replaced, as writing through the link would.
    std::string target = filename;
    if (char* real = ::realpath(filename, nullptr)) {
        target = real;
        std::free(real);
    }
    std::string temp;
    const int fd = createBeside(target, temp);
    if (fd < 0) return CPXERR_FAIL_OPEN_WRITE;
    std::FILE* f = ::fdopen(fd, "w");
    if (!f) {
        const int why = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = why;
        return CPXERR_FAIL_OPEN_WRITE;
    }
    errno = 0;
    writeModel(f, m);
    int why = 0;
    if (std::fflush(f) != 0 || std::ferror(f)) why = errno ? errno : EIO;
    if (std::fclose(f) != 0 && why == 0) why = errno ? errno : EIO;
    if (why == 0 && std::rename(temp.c_str(), target.c_str()) != 0) why = errno;
    if (why != 0) {
        ::unlink(temp.c_str());
        errno = why;
        return CPXERR_FAIL_OPEN_WRITE;
    }
    return 0;
}

namespace {

void writeModel(std::FILE* f, const ModelData& m) {
    auto col = [](int j) { return "C" + std::to_string(j + 1); };
    auto row = [](int i) { return "R" + std::to_string(i + 1); };

    // MPS names hold no blanks.
    std::string name = m.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    std::fprintf(f, "NAME          %s\n", name.c_str());
    // Neither CBC nor GLPK reads an OBJSENSE section (CBC ignores it, GLPK refuses the
    // file), so a maximisation goes out as the minimisation of the negated objective: the
    // same optimal points, the objective value with its sign turned.
    const double objSign = m.objsense == -1 ? -1.0 : 1.0;
    if (m.objsense == -1)
        std::fprintf(f, "* maximisation: the objective row holds the negated objective\n");
    std::fprintf(f, "ROWS\n N  obj\n");
    // R rows are E rows with a range: MPS gives [rhs, rhs + |r|] for r > 0 and
    // [rhs - |r|, rhs] for r < 0, exactly the library's convention.
    for (int i = 0; i < m.nrows; ++i) {
        char type = m.sense[i] == 'R' ? 'E' : m.sense[i];
        std::fprintf(f, " %c  %s\n", type, row(i).c_str());
    }

    std::fprintf(f, "COLUMNS\n");
    bool inInteger = false;
    int marker = 0;
    for (int j = 0; j < m.ncols; ++j) {
        // Integer columns go between markers; readers keep their explicit bounds below.
        if (m.isInteger(j) != inInteger) {
            inInteger = !inInteger;
            std::fprintf(f, "    MARK%04d  'MARKER'                 '%s'\n", marker++,
                         inInteger ? "INTORG" : "INTEND");
        }
        bool written = false;
        if (m.cost[j] != 0) {
            entry(f, col(j), "obj", objSign * m.cost[j]);
            written = true;
        }
        for (int k = m.colStart[j]; k < m.colStart[j + 1]; ++k) {
            entry(f, col(j), row(m.rowIndex[k]), m.value[k]);
            written = true;
        }
        // A column with no entry at all would vanish from the file.
        if (!written) entry(f, col(j), "obj", 0);
    }
    if (inInteger) std::fprintf(f, "    MARK%04d  'MARKER'                 'INTEND'\n", marker);

    std::fprintf(f, "RHS\n");
    for (int i = 0; i < m.nrows; ++i) {
        double b = m.rhs[i];
        if (b == 0) continue;
        entry(f, "RHS", row(i), b);
    }
    bool ranges = false;
    for (int i = 0; i < m.nrows; ++i) {
        if (m.sense[i] != 'R' || m.rngval[i] == 0) continue;
        if (!ranges) std::fprintf(f, "RANGES\n");
        ranges = true;
        entry(f, "RNG", row(i), m.rngval[i]);
    }

    bool bounds = false;
    auto bound = [&](const char* type, int j, const double* v) {
        if (!bounds) std::fprintf(f, "BOUNDS\n");
        bounds = true;
        boundLine(f, type, col(j), v);
    };
    for (int j = 0; j < m.ncols; ++j) {
        double lo = m.colLower(j), up = m.colUpper(j);
        bool integer = m.isInteger(j);
        // GLPK refuses an integer column with a fractional bound; rounded inward, the bounds
        // admit the same integer points.
        if (integer) {
            lo = std::ceil(lo);
            up = std::floor(up);
        }
        if (!integer && lo == 0 && up == INFINITY) continue;
        if (lo == up) {
            bound("FX", j, &lo);
        } else if (!integer && lo == -INFINITY && up == INFINITY) {
            bound("FR", j, nullptr);
        } else {
            // An integer column without bounds would read as 0/1: always both ends. CoinMpsIO
            // reads an UP bound below 0 without a lower one as [-inf, up] (GLPK as [0, up]),
            // so such a column states its lower end of 0 too; the COIN readers then refuse
            // its crossing bounds rather than read another model.
            if (lo == -INFINITY)
                bound("MI", j, nullptr);
            else if (lo != 0 || integer || up < 0)
                bound("LO", j, &lo);
            if (up != INFINITY)
                bound("UP", j, &up);
            else if (integer)
                bound("PL", j, nullptr);
        }
    }
    std::fprintf(f, "ENDATA\n");
}

}  // namespace

}  // namespace cpx

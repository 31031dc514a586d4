/*
 * Draws small mixed-integer models from a seed and an index, and writes a model out as the text of
 * a korvane call. Columns are drawn first, then a reference point within their bounds, then the
 * matrix and costs, and last the rows, most of them placed around the reference point. All draws
 * for a model come from one stream in sequence, so adding, removing or reordering one changes the
 * models a seed stands for. The badly scaled variant takes the same model and enlarges parts of it
 * with draws from a second stream.
 */
#include "tests/differential/random_milp.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cpx/number_text.h"
#include "tests/support/row_interval.h"

namespace differential {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// splitmix64: its stream is fixed by definition, so a seed names the same models on every
// compiler and library (std:: distributions do not promise that).
class Draw {
  public:
    Draw(uint64_t seed, uint64_t index) : state_(seed * 0x9E3779B97F4A7C15ull) {
        // The index is hashed so that neighbouring indices start from states far apart.
        state_ ^= mix(index + 0x632BE59BD9B4E019ull);
        next();
    }
    uint64_t next() {
        state_ += 0x9E3779B97F4A7C15ull;
        return mix(state_);
    }
    // Uniform in [lo, hi]; the modulo bias is far below anything a test could notice.
    int between(int lo, int hi) {
        // Needs lo <= hi. A range of one value still uses up a draw.
        return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
    }
    // The top 53 bits give a double in [0, 1), so 0 never succeeds and 1 always does.
    bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1p-53 < p; }

  private:
    static uint64_t mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t state_;
};

// Integer values a column admits within its bounds (none when they cross).
long domainSize(const Milp& m, int j) {
    auto [lo, hi] = columnBounds(m, j);
    // Bounds -0.5 and 2.25 hold 0, 1 and 2, so the size is 3. Both ends must be finite for the
    // cast, so continuous columns are not passed here.
    const double first = std::ceil(lo), last = std::floor(hi);
    return last < first ? 0 : static_cast<long>(last - first) + 1;
}

void drawColumn(Draw& d, Milp& m, int j) {
    const double r = static_cast<double>(d.between(0, 99)) / 100;
    char& type = m.colType[j];
    double& lb = m.lb[j];
    double& ub = m.ub[j];
    // Of the hundred equally likely values, 40 give a continuous column, 35 an integer one and 25
    // a binary one.
    type = r < 0.4 ? 'C' : r < 0.75 ? 'I' : 'B';
    const int shape = d.between(0, 99);
    if (type == 'B') {
        if (shape < 60) {
            lb = 0, ub = 1;
        } else if (shape < 70) {
            // Columns of type B are cut to 0..1 by columnBounds, so infinite bounds and the wider
            // ones below still leave the values 0 and 1.
            lb = -kInf, ub = kInf;
        } else if (shape < 80) {
            lb = ub = d.between(0, 1);
        } else if (shape < 90) {
            lb = -d.between(1, 3), ub = d.between(1, 3);
        } else {  // a fractional bound leaves one value
            // lb is set first and ub depends on it: 0.5..1 leaves only 1, and 0..0.5 leaves only
            // 0.
            lb = d.chance(0.5) ? 0.5 : 0, ub = lb == 0 ? 0.5 : 1;
        }
    } else if (type == 'I') {
        lb = d.between(-4, 3);
        ub = lb + d.between(0, 7);
        if (shape < 15) {
            // Moves of less than 1 add no integer: a lower bound of -3 lowered to -3.75 still
            // rounds up to -3.
            lb -= d.between(1, 3) / 4.0;
            ub += d.between(1, 3) / 4.0;
        } else if (shape < 18) {
            // Crossed bounds make the whole model infeasible; the last continuous shape does the
            // same.
            ub = lb - 1;
        }
    } else {
        const double lo = d.between(-16, 12) / 2.0;
        if (shape < 20) {
            lb = -kInf, ub = kInf;
        } else if (shape < 35) {
            lb = lo, ub = kInf;
        } else if (shape < 50) {
            lb = -kInf, ub = lo;
        } else if (shape < 90) {
            lb = lo, ub = lo + d.between(1, 20) / 2.0;
        } else if (shape < 97) {
            lb = ub = lo;
        } else {
            lb = lo, ub = lo - d.between(1, 4) / 2.0;
        }
    }
}

// A point inside the column bounds (or at the lower one when they cross), on the 1/8 grid.
double drawReference(Draw& d, const Milp& m, int j) {
    auto [lo, hi] = columnBounds(m, j);
    if (m.colType[j] != 'C') {
        const long size = domainSize(m, j);
        // An empty domain still needs some number here, because the row activities are computed
        // from it.
        return size == 0 ? std::ceil(lo) : std::ceil(lo) + d.between(0, static_cast<int>(size) - 1);
    }
    if (hi < lo) return lo;
    if (std::isinf(lo) && std::isinf(hi)) return d.between(-8, 8) / 2.0;
    if (std::isinf(hi)) return lo + d.between(0, 8) / 2.0;
    if (std::isinf(lo)) return hi - d.between(0, 8) / 2.0;
    // Five evenly spaced positions, both ends included: bounds 1 and 3.5 with a draw of 3 give
    // 2.875.
    return lo + (hi - lo) * d.between(0, 4) / 4.0;
}

// Never returns 0, so the zeros in the matrix come from the density draw alone.
double drawCoefficient(Draw& d) {
    if (d.chance(0.8)) {
        const int v = d.between(1, 6);
        return d.chance(0.5) ? v : -v;
    }
    const int v = d.between(-24, 24);
    return v == 0 ? 0.5 : v / 8.0;
}

double drawRange(Draw& d) {
    const int kind = d.between(0, 4);
    if (kind == 0) return 0;
    const double r = d.between(1, 12) / 2.0;
    return kind <= 2 ? r : -r;
}

}  // namespace

std::pair<double, double> columnBounds(const Milp& m, int j) {
    // The cut can leave the pair crossed, for example a lower bound of 2 gives {2, 1}; callers
    // treat that as an empty domain.
    if (m.colType[j] == 'B') return {std::max(m.lb[j], 0.0), std::min(m.ub[j], 1.0)};
    return {m.lb[j], m.ub[j]};
}

std::pair<double, double> rowBounds(const Milp& m, int i) {
    return testsupport::rowInterval(m.rowType[i], m.rhs[i], m.range[i]);
}

Milp randomMilp(uint64_t seed, uint64_t index) {
    Draw d(seed, index);
    Milp m;
    m.sense = d.chance(0.5) ? 1 : -1;
    m.ncols = d.between(1, 5);
    m.nrows = d.between(1, 4);
    const int n = m.ncols, rows = m.nrows;
    m.colType.assign(n, 'C');
    m.lb.assign(n, 0);
    m.ub.assign(n, 0);
    for (int j = 0; j < n; ++j) drawColumn(d, m, j);

    // The oracle solves one exact LP per integer assignment: keep their number small when
    // there is an LP to solve.
    const bool hasContinuous = m.colType.find('C') != std::string::npos;
    const long cap = hasContinuous ? 48 : 4096;
    // Takes one value at a time from the widest domain. With a continuous column and two domains
    // of 8, the products run 64, 56, 49, 42, and 42 is within 48.
    for (;;) {
        long product = 1;
        int widest = -1;
        for (int j = 0; j < n; ++j) {
            if (m.colType[j] == 'C') continue;
            const long size = domainSize(m, j);
            // An empty domain counts as 1, so it does not hide the size of the others.
            product *= std::max(size, 1L);
            if (widest < 0 || size > domainSize(m, widest)) widest = j;
        }
        if (product <= cap) break;
        // A product above the cap means that the widest column has at least two values, so this
        // never empties a domain. Lowering a fractional bound by 1 also removes exactly one value.
        m.ub[widest] -= 1;
    }

    std::vector<double> reference(n);
    // Must follow the trimming above, or the point could lie outside the final bounds.
    for (int j = 0; j < n; ++j) reference[j] = drawReference(d, m, j);

    const double density = d.chance(0.7) ? 0.85 : 0.4;
    m.a.assign(static_cast<size_t>(n) * rows, 0.0);
    for (double& v : m.a) v = d.chance(density) ? drawCoefficient(d) : 0.0;

    m.cost.resize(n);
    for (double& c : m.cost) {
        // About 15% are set to zero, 68% are whole numbers in -5..5 and 17% are quarters in the
        // same range.
        c = d.chance(0.15) ? 0.0 : d.chance(0.8) ? d.between(-5, 5) : d.between(-20, 20) / 4.0;
    }

    // Most rows admit the reference point, so feasible models are common but not certain.
    m.rowType.assign(rows, 'L');
    m.rhs.assign(rows, 0);
    m.range.assign(rows, 0);
    const bool junkRanges = d.chance(0.1);  // korvane reads ranges of R rows only
    for (int i = 0; i < rows; ++i) {
        const int t = d.between(0, 99);
        char& type = m.rowType[i];
        type = t < 20 ? 'E' : t < 50 ? 'L' : t < 75 ? 'G' : 'R';
        double activity = 0;
        for (int j = 0; j < n; ++j) activity += m.coef(i, j) * reference[j];
        // Zero puts the row's limit exactly at the reference point. The draw is made for E and R
        // rows too, which do not use it.
        const double slack = d.chance(0.3) ? 0 : d.between(0, 8) / 2.0;
        double& b = m.rhs[i];
        if (type == 'R') {
            m.range[i] = drawRange(d);
        } else if (junkRanges) {
            m.range[i] = d.between(-6, 6) / 2.0;
        }
        // About 15% of the rows ignore the reference point, which is one way a model can become
        // infeasible.
        if (!d.chance(0.85)) {
            b = d.between(-20, 20) / 2.0;
        } else if (type == 'L') {
            b = activity + slack;
        } else if (type == 'G') {
            b = activity - slack;
        } else if (type == 'E') {
            b = activity;
        } else {
            const double r = m.range[i];
            // Places the activity between b and b + r for either sign of r: activity 3, r = -2 and
            // a draw of 1 give b = 3.5, and 3 lies between 3.5 and 1.5.
            b = activity - r * d.between(0, 4) / 4.0;
        }
    }

    m.sparseA = d.chance(0.25);
    auto all = [](const auto& values, auto pred) {
        return std::all_of(values.begin(), values.end(), pred);
    };
    // An argument may be left out only when its values are the ones its absence stands for, so the
    // model keeps its meaning. The chance is drawn only if that test passes, so these draws stay
    // last, where they can shift nothing but each other.
    m.omitRowType = all(m.rowType, [](char c) { return c == 'L'; }) && d.chance(0.5);
    m.omitLb = all(m.lb, [](double v) { return v == -kInf; }) && d.chance(0.5);
    m.omitUb = all(m.ub, [](double v) { return v == kInf; }) && d.chance(0.5);
    m.omitRange = all(m.range, [](double v) { return v == 0; }) &&
                  m.rowType.find('R') == std::string::npos && d.chance(0.5);
    return m;
}

Milp badlyScaledMilp(uint64_t seed, uint64_t index) {
    Milp m = randomMilp(seed, index);
    // The changed seed gives a separate stream, so the base model stays equal to randomMilp for
    // the same seed and index.
    Draw d(seed ^ 0x5CA1EDull, index);
    // Products of 1e10 or 1e16 with the small multiples of 1/64 drawn above are exact doubles.
    bool scaled = false;
    // Repeats only while nothing has been scaled, so every model gets at least one change and no
    // row or cost is multiplied twice.
    while (!scaled) {
        for (int i = 0; i < m.nrows; ++i) {
            if (!d.chance(0.4)) continue;
            // The matrix is stored by columns. Coefficients, right-hand side and range grow by the
            // same factor, so the row admits the same points as before.
            for (int j = 0; j < m.ncols; ++j) m.a[static_cast<size_t>(j) * m.nrows + i] *= 1e10;
            m.rhs[i] *= 1e10;
            m.range[i] *= 1e10;
            scaled = true;
        }
        if (d.chance(0.5)) {
            double& c = m.cost[d.between(0, m.ncols - 1)];
            // A zero cost would stay zero when multiplied, so it is taken as 1 first.
            c = (c == 0 ? 1 : c) * 1e16;
            scaled = true;
        }
    }
    return m;
}

namespace {

// The shortest text that reads back as the same double; small integers as they are.
std::string number(double v) {
    // Infinities need the spelling that the printed call can read back.
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    if (v == std::trunc(v) && std::fabs(v) < 1e6) return cpx::wholeText(v);
    return cpx::shortestText(v);
}

std::string columnOf(const std::vector<double>& values) {
    std::string s = "[";
    for (size_t k = 0; k < values.size(); ++k) s += (k ? "; " : "") + number(values[k]);
    return s + "]";
}

std::string lettersOf(const std::string& letters) {
    // Each letter is quoted by itself and parted by semicolons, which makes a character column: LG
    // becomes ['L'; 'G'].
    std::string s = "[";
    for (size_t k = 0; k < letters.size(); ++k)
        s += std::string(k ? "; '" : "'") + letters[k] + "'";
    return s + "]";
}

}  // namespace

// Follows the argument order and omission flags of korvaneInputs, so the text describes the call
// that was run; a change to one needs the same change in the other.
std::string korvaneCall(const Milp& m, const std::vector<IntParam>& options) {
    std::string a = "[";
    for (int i = 0; i < m.nrows; ++i) {
        for (int j = 0; j < m.ncols; ++j) a += (j ? " " : "") + number(m.coef(i, j));
        // The closing bracket comes with the last row, so the model needs at least one row.
        a += i + 1 < m.nrows ? "; " : "]";
    }
    if (m.sparseA) a = "sparse(" + a + ")";
    std::string call =
        "[x, objval, iter, status, slack] = korvane(" + number(m.sense) + ", " + columnOf(m.cost) +
        ", " + a + ", " + columnOf(m.rhs) + ", " + (m.omitRowType ? "[]" : lettersOf(m.rowType)) +
        ", " + (m.omitLb ? "[]" : columnOf(m.lb)) + ", " + (m.omitUb ? "[]" : columnOf(m.ub)) +
        ", " + (m.omitRange ? "[]" : columnOf(m.range)) + ", " + lettersOf(m.colType);
    if (!options.empty()) {
        std::string table = "[";
        for (size_t k = 0; k < options.size(); ++k) {
            // Written row by row, as in [7 1; 9 0], whereas korvaneInputs fills the same table by
            // columns.
            table += (k ? "; " : "") + std::to_string(options[k].number) + " " +
                     std::to_string(options[k].value);
        }
        call += ", [], [], 0, 0, struct('int', " + table + "])";
    }
    return call + ")";
}

}  // namespace differential

/*
 * Writes the model as text in one pass, from the objective down to the start values. The matrix
 * may be stored by column but is printed by row, so the row reader is built once before the row
 * loop and then asked for the terms of one row at a time. Nothing is tested here: the senses,
 * ranges, bounds and column types must already be filled in, as the intake does before it calls.
 */
#include "milp/model_listing.h"

#include <cstddef>
#include <vector>

namespace korvane {

namespace {

struct Term {
    int32_t col;  // 0-based
    double value;
};

// The row's terms in ascending column order, skipping those that fail the nonzero test.
// The dense form is read in place; the sparse form is transposed once into row order.
class RowReader {
  public:
    explicit RowReader(const MatrixView& a) : a_(a) {
        if (!a.sparse()) return;
        const size_t m = static_cast<size_t>(a.rows), n = static_cast<size_t>(a.cols);
        const int64_t* jc = a.colStarts;
        // Counts go one slot late so that the running sum turns them into row starts: rows of 2, 0
        // and 3 entries give {0,2,0,3}, then {0,2,2,5}. An empty row has equal start and end.
        rowStart_.assign(m + 1, 0);
        for (int64_t p = 0; p < jc[n]; ++p) ++rowStart_[static_cast<size_t>(a.rowIndex[p]) + 1];
        for (size_t i = 0; i < m; ++i) rowStart_[i + 1] += rowStart_[i];
        terms_.resize(rowStart_[m]);
        // The next free slot of each row. Walking the columns in ascending order fills each row in
        // ascending column order, with no sort.
        std::vector<size_t> next(rowStart_.begin(), rowStart_.end() - 1);
        for (size_t j = 0; j < n; ++j)
            for (int64_t p = jc[j]; p < jc[j + 1]; ++p)
                terms_[next[static_cast<size_t>(a.rowIndex[p])]++] = {static_cast<int32_t>(j),
                                                                      a.values[p]};
    }

    template <class Visit>
    void forEachTerm(int32_t row, Visit visit) const {
        if (a_.sparse()) {
            const size_t i = static_cast<size_t>(row);
            for (size_t t = rowStart_[i]; t < rowStart_[i + 1]; ++t)
                if (orderedNonzero(terms_[t].value)) visit(terms_[t].col, terms_[t].value);
            return;
        }
        const size_t m = static_cast<size_t>(a_.rows);
        for (int64_t j = 0; j < a_.cols; ++j) {
            // Dense values lie column after column: with 3 rows, row 1 of column 2 is at 1 + 2 * 3
            // = 7.
            const double v = a_.values[static_cast<size_t>(row) + static_cast<size_t>(j) * m];
            if (orderedNonzero(v)) visit(static_cast<int32_t>(j), v);
        }
    }

  private:
    // Held by reference, so the view must outlive the reader.
    const MatrixView& a_;
    std::vector<size_t> rowStart_;
    std::vector<Term> terms_;
};

}  // namespace

void printModel(const MilpProblem& p, const MatrixView& a, TextSink& out) {
    out.write(p.sense == 1 ? "min [ " : "max [ ");
    for (int32_t j = 0; j < p.ncols; ++j) out.printf("%.2f ", p.cost[j]);
    out.write("] * x\n");

    out.write("s.t.\n");
    const RowReader rows(a);
    for (int32_t i = 0; i < p.nrows; ++i) {
        const char letter = p.rowsense[i];
        const double b = p.rhs[i];
        // A range may be negative, so the two ends are ordered when printed: b = 10 with range -4
        // gives 6 <= ... <= 10, with range 4 it gives 10 <= ... <= 14.
        const double shifted = b + p.rngval[i];
        if (letter == 'R') out.printf("%.2f <= ", b < shifted ? b : shifted);
        rows.forEachTerm(i, [&](int32_t col, double v) {
            // A negative value brings its own sign, so only positive ones get a "+".
            out.printf("%s%.2f * x%d ", v > 0 ? "+" : "", v, col + 1);
        });
        switch (letter) {
            case 'G':
                out.write(">= ");
                break;
            case 'E':
                out.write(" = ");
                break;
            default:
                out.write("<= ");
                break;  // L and R
        }
        out.printf("%.2f\n", letter == 'R' ? (b > shifted ? b : shifted) : b);
    }

    for (int32_t j = 0; j < p.ncols; ++j)
        out.printf("%.2f <= x%d <= %.2f\n", p.lb[j], j + 1, p.ub[j]);
    for (int32_t j = 0; j < p.ncols; ++j) {
        const char type = p.coltype[j];
        out.printf("x%d in %s%s%s\n", j + 1, type == 'C' ? "R" : "", type == 'B' ? "{0,1}" : "",
                   type == 'I' ? "N" : "");
    }

    if (p.nstart == 0) return;
    out.write("\nstarting from:\n");
    for (int32_t s = 0; s < p.nstart; ++s) {
        if (p.startval)
            out.printf("x%d = %.2f\n", p.startind[s] + 1, p.startval[s]);
        else
            out.printf("x%d\n", p.startind[s] + 1);
    }
}

}  // namespace korvane

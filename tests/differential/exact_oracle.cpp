/*
 * Tries every combination of integer-column values and keeps the best objective met. The column
 * bounds give each integer column its range first, and an empty range ends the work as infeasible.
 * With no continuous column and all row data on a 1/64 grid, a combination is checked by
 * whole-number sums in 128 bits. Otherwise one GLPK problem is built and solved again for each
 * combination, with the integer columns fixed at its values. An unbounded LP settles the outcome
 * at once, and a solve that yields no verdict leaves it Unknown with a reason.
 */
#include "tests/differential/exact_oracle.h"

#include <glpk.h>

#include <cmath>
#include <memory>

namespace differential {
namespace {

__extension__ typedef __int128 Wide;

// Data on this grid, times integers of this size, sum exactly in 128-bit integers.
constexpr double kGrid = 64;
// At most 2^46 grid units per value, times an integer of at most 2^20, gives 2^66 per term: too
// wide for 64 bits, with ample room for summing in 128.
constexpr double kLargestValue = 0x1p40;
constexpr long kLargestInteger = 1L << 20;

// 0.375 passes (24 units) and 0.1 does not (6.4 units). Infinity passes because rowsHold leaves
// out infinite sides before converting.
bool onGrid(double v) {
    return std::isinf(v) || (std::fabs(v) <= kLargestValue && std::floor(v * kGrid) == v * kGrid);
}

Wide gridUnits(double v) { return static_cast<Wide>(static_cast<long long>(v * kGrid)); }

struct IntegerColumn {
    // Counted from 0, while GLPK counts from 1.
    int col;
    long first, last;
};

// Strict, so among equal objectives the assignment met first stays.
bool better(int sense, double candidate, double best) {
    return sense == 1 ? candidate < best : candidate > best;
}

// Each assignment in turn, as an odometer over the domains; false when all are done.
bool nextAssignment(const std::vector<IntegerColumn>& cols, std::vector<long>& value) {
    // The first column turns fastest: domains 0..1 and 3..4 give (0,3), (1,3), (0,4), (1,4), then
    // both wrap and the walk ends. Without integer columns it returns false at once, so a pure LP
    // is solved exactly once.
    for (size_t k = 0; k < cols.size(); ++k) {
        if (value[k] < cols[k].last) {
            ++value[k];
            return true;
        }
        value[k] = cols[k].first;
    }
    return false;
}

struct ProblemDeleter {
    void operator()(glp_prob* p) const { glp_delete_prob(p); }
};

// Holds a reference to the model, which must outlive it. The GLPK problem, with its basis, is kept
// from one solve to the next.
class ExactLp {
  public:
    explicit ExactLp(const Milp& m) : m_(m), lp_(glp_create_prob()) {
        glp_term_out(GLP_OFF);
        glp_init_smcp(&parm_);
        parm_.msg_lev = GLP_MSG_OFF;
        glp_prob* p = lp_.get();
        glp_set_obj_dir(p, m.sense == 1 ? GLP_MIN : GLP_MAX);
        glp_add_rows(p, m.nrows);
        glp_add_cols(p, m.ncols);
        for (int i = 0; i < m.nrows; ++i) {
            auto [lo, hi] = rowBounds(m, i);
            setBounds(i + 1, lo, hi, glp_set_row_bnds);
        }
        // GLPK reads these arrays from element 1, hence the extra element.
        std::vector<int> index(m.nrows + 1);
        std::vector<double> value(m.nrows + 1);
        for (int j = 0; j < m.ncols; ++j) {
            glp_set_obj_coef(p, j + 1, m.cost[j]);
            // Integer columns get their bounds in solve(), which must therefore run before any
            // result is read.
            if (m.colType[j] == 'C') {
                auto [lo, hi] = columnBounds(m, j);
                setBounds(j + 1, lo, hi, glp_set_col_bnds);
            }
            int count = 0;
            for (int i = 0; i < m.nrows; ++i) {
                if (m.coef(i, j) == 0) continue;
                ++count;
                index[count] = i + 1;
                value[count] = m.coef(i, j);
            }
            glp_set_mat_col(p, j + 1, count, index.data(), value.data());
        }
    }

    // Solves with the integer columns fixed; false when GLPK could not finish.
    bool solve(const std::vector<IntegerColumn>& cols, const std::vector<long>& value) {
        glp_prob* p = lp_.get();
        for (size_t k = 0; k < cols.size(); ++k) {
            const double v = static_cast<double>(value[k]);
            glp_set_col_bnds(p, cols[k].col + 1, GLP_FX, v, v);
        }
        int ret = glp_exact(p, &parm_);
        // The solver starts from the basis stored in the problem. If that one is invalid or
        // singular, the standard basis gives it one more try.
        if (ret == GLP_EBADB || ret == GLP_ESING) {
            glp_std_basis(p);
            ret = glp_exact(p, &parm_);
        }
        // Zero means only that the solver finished; an infeasible or unbounded LP returns it too,
        // so the caller must still ask for the status.
        return ret == 0;
    }
    bool infeasible() const { return glp_get_prim_stat(lp_.get()) == GLP_NOFEAS; }
    bool unbounded() const { return glp_get_status(lp_.get()) == GLP_UNBND; }
    bool optimal() const { return glp_get_status(lp_.get()) == GLP_OPT; }
    double objective() const { return glp_get_obj_val(lp_.get()); }
    std::vector<double> point() const {
        std::vector<double> x(m_.ncols);
        for (int j = 0; j < m_.ncols; ++j) x[j] = glp_get_col_prim(lp_.get(), j + 1);
        return x;
    }

  private:
    // One template serves rows and columns, whose GLPK setters take the same arguments. Equal
    // sides need GLP_FX, since GLP_DB is for a lower side below the upper.
    template <class Set>
    void setBounds(int k, double lo, double hi, Set set) {
        glp_prob* p = lp_.get();
        if (std::isinf(lo) && std::isinf(hi)) {
            set(p, k, GLP_FR, 0, 0);
        } else if (std::isinf(hi)) {
            set(p, k, GLP_LO, lo, 0);
        } else if (std::isinf(lo)) {
            set(p, k, GLP_UP, 0, hi);
        } else {
            set(p, k, lo == hi ? GLP_FX : GLP_DB, lo, hi);
        }
    }

    const Milp& m_;
    std::unique_ptr<glp_prob, ProblemDeleter> lp_;
    glp_smcp parm_;
};

// Whether every row holds at the integer point, decided in exact integer arithmetic.
bool rowsHold(const Milp& m, const std::vector<IntegerColumn>& cols,
              const std::vector<long>& value) {
    for (int i = 0; i < m.nrows; ++i) {
        Wide activity = 0;
        for (size_t k = 0; k < cols.size(); ++k) {
            // Whole numbers on both sides need no tolerance: coefficient 0.5 at value 3 is 32 * 3
            // = 96 units, which just meets an upper side of 1.5.
            activity += gridUnits(m.coef(i, cols[k].col)) * static_cast<Wide>(value[k]);
        }
        auto [lo, hi] = rowBounds(m, i);
        if (!std::isinf(lo) && activity < gridUnits(lo)) return false;
        if (!std::isinf(hi) && activity > gridUnits(hi)) return false;
    }
    return true;
}

}  // namespace

const char* outcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Optimal:
            return "optimal";
        case Outcome::Infeasible:
            return "infeasible";
        case Outcome::Unbounded:
            return "unbounded";
        default:
            return "unknown";
    }
}

Truth solveExactly(const Milp& m) {
    Truth truth;
    std::vector<IntegerColumn> cols;
    bool hasContinuous = false;
    for (int j = 0; j < m.ncols; ++j) {
        auto [lo, hi] = columnBounds(m, j);
        if (m.colType[j] == 'C') {
            hasContinuous = true;
            // Settled here, so GLPK is not given a column whose bounds cross.
            if (hi < lo) {
                truth.outcome = Outcome::Infeasible;
                return truth;
            }
            continue;
        }
        // Bounds 0.25 and 2.75 leave 1..2; bounds 0.25 and 0.75 leave 1..0, which is empty.
        const double first = std::ceil(lo), last = std::floor(hi);
        if (last < first) {
            truth.outcome = Outcome::Infeasible;
            return truth;
        }
        // Infinite ends stop here too, before the casts to long. The outcome keeps its initial
        // Unknown.
        if (std::fabs(first) > kLargestInteger || std::fabs(last) > kLargestInteger) {
            truth.failure = "integer column " + std::to_string(j + 1) + " has no small domain";
            return truth;
        }
        cols.push_back({j, static_cast<long>(first), static_cast<long>(last)});
    }

    bool direct = !hasContinuous;
    for (int i = 0; direct && i < m.nrows; ++i) {
        auto [lo, hi] = rowBounds(m, i);
        direct = onGrid(lo) && onGrid(hi);
        for (int j = 0; direct && j < m.ncols; ++j) direct = onGrid(m.coef(i, j));
    }

    std::unique_ptr<ExactLp> lp;
    if (!direct) lp = std::make_unique<ExactLp>(m);
    std::vector<long> value(cols.size());
    for (size_t k = 0; k < cols.size(); ++k) value[k] = cols[k].first;
    bool found = false;
    do {
        ++truth.assignments;
        double objective;
        std::vector<double> x;
        if (direct) {
            // In a do-while loop, continue goes to the condition, so the next assignment is still
            // taken.
            if (!rowsHold(m, cols, value)) continue;
            long double sum = 0;
            x.assign(m.ncols, 0);
            for (size_t k = 0; k < cols.size(); ++k) {
                x[cols[k].col] = static_cast<double>(value[k]);
                sum += static_cast<long double>(m.cost[cols[k].col]) * value[k];
            }
            objective = static_cast<double>(sum);
        } else {
            ++truth.lpSolves;
            if (!lp->solve(cols, value)) {
                truth.failure = "GLPK's exact simplex did not finish";
                truth.outcome = Outcome::Unknown;
                return truth;
            }
            if (lp->infeasible()) continue;
            // One such assignment is enough: the integer values are allowed, and the continuous
            // columns alone improve the objective without limit.
            if (lp->unbounded()) {
                truth.outcome = Outcome::Unbounded;
                return truth;
            }
            if (!lp->optimal()) {
                truth.failure = "GLPK's exact simplex ended without a verdict";
                truth.outcome = Outcome::Unknown;
                return truth;
            }
            objective = lp->objective();
            x = lp->point();
        }
        // The first feasible point is taken whatever its objective, because the initial 0 is no
        // real value to compare with.
        if (!found || better(m.sense, objective, truth.objective)) {
            found = true;
            truth.objective = objective;
            truth.x = x;
        }
    } while (nextAssignment(cols, value));
    truth.outcome = found ? Outcome::Optimal : Outcome::Infeasible;
    return truth;
}

}  // namespace differential

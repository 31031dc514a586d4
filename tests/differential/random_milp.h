// Small mixed-integer programs in the terms of a korvane call: seeded random ones, badly scaled
// ones, and their rendering as a call that can be pasted into Octave.
#ifndef TESTS_DIFFERENTIAL_RANDOM_MILP_H
#define TESTS_DIFFERENTIAL_RANDOM_MILP_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace differential {

struct Milp {
    int sense = 1;  // 1 minimise, -1 maximise
    int ncols = 0, nrows = 0;
    std::vector<double> cost;    // ncols
    std::vector<double> a;       // nrows-by-ncols, column-major
    std::vector<double> rhs;     // nrows
    std::string rowType;         // E, L, G or R per row
    std::vector<double> range;   // per row; only R rows read it
    std::vector<double> lb, ub;  // per column, infinite where unbounded
    std::string colType;         // C, B or I per column

    // How the call hands the model over: A in sparse storage, and inputs left out so that
    // korvane's defaults stand in (only where the default is the very same data).
    bool sparseA = false;
    bool omitRowType = false, omitLb = false, omitUb = false, omitRange = false;

    double coef(int row, int col) const { return a[static_cast<size_t>(col) * nrows + row]; }
};

// The interval of values a column may take: a B column's bounds meet [0, 1].
std::pair<double, double> columnBounds(const Milp& model, int col);
// The interval a row's activity must lie in (an R row covers [b, b + r] or [b + r, b]).
std::pair<double, double> rowBounds(const Milp& model, int row);

// Model `index` of the sequence that `seed` names; the same pair always gives the same model.
// Integer columns have finite domains of at most eight values; the data are small multiples
// of 1/64, so a row's activity at an integer point is an exact double.
Milp randomMilp(uint64_t seed, uint64_t index);
// A random model with some rows scaled by 1e10 and some costs by 1e16: the same feasible set
// in exact arithmetic, a hard one in floating point.
Milp badlyScaledMilp(uint64_t seed, uint64_t index);

struct IntParam {
    int number;
    int value;
};

// The model as a korvane call for Octave, with OPTIONS.int when options are given.
std::string korvaneCall(const Milp& model, const std::vector<IntParam>& options);

}  // namespace differential

#endif

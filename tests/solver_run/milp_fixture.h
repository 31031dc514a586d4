// A small MilpProblem with its own buffers, for driving solveMilp directly.
#ifndef TESTS_SOLVER_RUN_MILP_FIXTURE_H
#define TESTS_SOLVER_RUN_MILP_FIXTURE_H

#include <cmath>
#include <string>
#include <vector>

#include "milp/milp_problem.h"
#include "tests/cpx/dense_model.h"

namespace solvertest {

// Outputs start at a value the run never produces, so every write shows.
constexpr double kUnwritten = -777;

// Owns the arrays that a MilpProblem only points at, so a test can change a model and run the
// solver on it. A factory fills the buffers, the setters add parameter tables, and problem() then
// resets the outputs and aims the record at the buffers. After the run, written() tells whether an
// output was touched. A copy made after problem() has a record still pointing into the original's
// buffers, so the copy needs its own problem() call.
struct OwnedProblem {
    std::vector<double> cost, rhs, lb, ub, rngval, matval, startval;
    std::vector<int32_t> matbeg, matcnt, matind, startind;
    std::string rowsense, coltype;
    std::vector<double> intpar, dblpar;  // column-major n-by-2 tables
    std::vector<double> x, objval{kUnwritten}, iter{kUnwritten}, status{kUnwritten}, slack;
    korvane::MilpProblem p;

    // The model as the intake hands it on: every member given, the matrix packed.
    static OwnedProblem from(const cpxtest::DenseModel& m) {
        OwnedProblem o;
        const cpxtest::DenseModel::Packed a = m.pack();
        o.cost = m.c;
        o.rhs = m.rhs;
        o.lb = m.lower();
        o.ub = m.upper();
        o.rngval = m.ranges();
        o.matbeg = a.matbeg;
        o.matcnt = a.matcnt;
        o.matind = a.matind;
        o.matval = a.matval;
        o.rowsense = m.senses();
        o.coltype = m.types();
        o.p.sense = m.sense;
        return o;
    }

    // max 5a + 4b + 3c, rows 2a+3b+c <= 5, 4a+b+2c <= 11, 3a+4b+2c <= 8, a, b, c integer:
    // optimum 13 at (2, 0, 1), slacks (0, 1, 0).
    static OwnedProblem knapsack() {
        // The optimum by hand: 5*2 + 3*1 = 13, and the rows reach 5, 10 and 8 against 5, 11 and 8.
        cpxtest::DenseModel m;
        m.sense = -1;
        m.c = {5, 4, 3};
        m.rows = {{2, 3, 1}, {4, 1, 2}, {3, 4, 2}};
        m.rhs = {5, 11, 8};
        m.ctype = "III";
        return from(m);
    }

    // x >= 2 and x <= 1.
    static OwnedProblem infeasible() {
        cpxtest::DenseModel m;
        m.sense = 1;
        m.c = {1};
        m.rows = {{1}, {1}};
        m.rhs = {2, 1};
        // One letter for each row: G makes the first x >= 2, L the second x <= 1.
        m.rowsense = "GL";
        m.ctype = "I";
        return from(m);
    }

    // Takes (id, value) pairs and replaces the earlier table. All ids go first, then all values:
    // {1, 10}, {2, 20} becomes 1, 2, 10, 20, which problem() splits at element 2.
    void setIntParams(const std::vector<std::pair<double, double>>& rows) {
        intpar.clear();
        for (auto& r : rows) intpar.push_back(r.first);
        for (auto& r : rows) intpar.push_back(r.second);
    }
    void setDoubleParams(const std::vector<std::pair<double, double>>& rows) {
        dblpar.clear();
        for (auto& r : rows) dblpar.push_back(r.first);
        for (auto& r : rows) dblpar.push_back(r.second);
    }

    // Points the record at the buffers; call after every change.
    korvane::MilpProblem& problem() {
        // Sizes come from cost and rhs alone; the other buffers are not checked against them, so a
        // test that adds a column or row must resize those too.
        int n = static_cast<int>(cost.size()), m = static_cast<int>(rhs.size());
        // Refilled on each call, so values from an earlier run cannot pass for new ones. This
        // comes before the out_ pointers are taken because assign may reallocate.
        x.assign(n, kUnwritten);
        slack.assign(m, kUnwritten);
        objval = iter = status = {kUnwritten};
        p.ncols = n;
        p.nrows = m;
        p.cost = cost.data();
        p.rhs = rhs.data();
        p.lb = lb.data();
        p.ub = ub.data();
        p.rngval = rngval.data();
        p.matbeg = matbeg.data();
        p.matcnt = matcnt.data();
        p.matind = matind.data();
        p.matval = matval.data();
        p.rowsense = rowsense.c_str();
        p.coltype = coltype.c_str();
        p.nstart = static_cast<int32_t>(startind.size());
        // An explicit null stands for no start, as data() of an empty vector may or may not be
        // null.
        p.startind = startind.empty() ? nullptr : startind.data();
        p.startval = startval.empty() ? nullptr : startval.data();
        // Half the table's length is the number of parameters; it must be set before intpar_val,
        // which uses it as the offset of the value column.
        p.nintpar = static_cast<int32_t>(intpar.size() / 2);
        p.intpar_id = intpar.empty() ? nullptr : intpar.data();
        p.intpar_val = intpar.empty() ? nullptr : intpar.data() + p.nintpar;
        p.ndoublepar = static_cast<int32_t>(dblpar.size() / 2);
        p.dblpar_id = dblpar.empty() ? nullptr : dblpar.data();
        p.dblpar_val = dblpar.empty() ? nullptr : dblpar.data() + p.ndoublepar;
        p.out_x = x.data();
        p.out_objval = objval.data();
        p.out_iter = iter.data();
        p.out_status = status.data();
        p.out_slack = slack.data();
        return p;
    }

    // One changed element is enough. An empty output counts as unwritten, and so would a result of
    // exactly -777.
    bool written(const std::vector<double>& out) const {
        for (double v : out)
            if (v != kUnwritten) return true;
        return false;
    }
};

}  // namespace solvertest

#endif

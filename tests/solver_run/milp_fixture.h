// A small MilpProblem with its own buffers, for driving solveMilp directly.
#ifndef TESTS_SOLVER_RUN_MILP_FIXTURE_H
#define TESTS_SOLVER_RUN_MILP_FIXTURE_H

#include <cmath>
#include <string>
#include <vector>

#include "milp/milp_problem.h"

namespace solvertest {

// Outputs start at a value the run never produces, so every write shows.
constexpr double kUnwritten = -777;

struct OwnedProblem {
    std::vector<double> cost, rhs, lb, ub, rngval, matval, startval;
    std::vector<int32_t> matbeg, matcnt, matind, startind;
    std::string rowsense, coltype;
    std::vector<double> intpar, dblpar;  // column-major n-by-2 tables
    std::vector<double> x, objval{kUnwritten}, iter{kUnwritten}, status{kUnwritten}, slack;
    korvane::MilpProblem p;

    // max 5a + 4b + 3c, rows 2a+3b+c <= 5, 4a+b+2c <= 11, 3a+4b+2c <= 8, a, b, c integer:
    // optimum 13 at (2, 0, 1), slacks (0, 1, 0).
    static OwnedProblem knapsack() {
        OwnedProblem o;
        o.cost = {5, 4, 3};
        o.rhs = {5, 11, 8};
        o.lb = {0, 0, 0};
        o.ub = {INFINITY, INFINITY, INFINITY};
        o.rngval = {0, 0, 0};
        o.matbeg = {0, 3, 6};
        o.matcnt = {3, 3, 3};
        o.matind = {0, 1, 2, 0, 1, 2, 0, 1, 2};
        o.matval = {2, 4, 3, 3, 1, 4, 1, 2, 2};
        o.rowsense = "LLL";
        o.coltype = "III";
        o.p.sense = -1;
        return o;
    }

    // x >= 2 and x <= 1.
    static OwnedProblem infeasible() {
        OwnedProblem o;
        o.cost = {1};
        o.rhs = {2, 1};
        o.lb = {0};
        o.ub = {INFINITY};
        o.rngval = {0, 0};
        o.matbeg = {0};
        o.matcnt = {2};
        o.matind = {0, 1};
        o.matval = {1, 1};
        o.rowsense = "GL";
        o.coltype = "I";
        o.p.sense = 1;
        return o;
    }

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
        int n = static_cast<int>(cost.size()), m = static_cast<int>(rhs.size());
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
        p.startind = startind.empty() ? nullptr : startind.data();
        p.startval = startval.empty() ? nullptr : startval.data();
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

    bool written(const std::vector<double>& out) const {
        for (double v : out)
            if (v != kUnwritten) return true;
        return false;
    }
};

}  // namespace solvertest

#endif

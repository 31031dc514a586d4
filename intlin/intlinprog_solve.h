// intlinprog's solve, host-free: minimise f'*x subject to A*x <= b, Aeq*x = beq,
// lb <= x <= ub and x(intcon) integer, on the CPX-style solver layer; then the result as
// MATLAB users read it (exitflag, gaps, counts, message).
#ifndef INTLIN_INTLINPROG_SOLVE_H
#define INTLIN_INTLINPROG_SOLVE_H

#include <string>
#include <vector>

#include "intlin/intlinprog_options.h"
#include "milp/text_sink.h"

namespace intlin {

// Column-compressed, 0-based rows; entries within a column in any order, no duplicates.
struct SparseMatrix {
    int rows = 0, cols = 0;
    std::vector<int> colStart{0};  // cols + 1 entries
    std::vector<int> rowIndex;
    std::vector<double> value;
};

struct Problem {
    int n = 0;
    std::vector<double> f;       // n
    std::vector<int> intcon;     // 0-based columns, each once
    SparseMatrix A, Aeq;         // rows-by-n (0 rows when absent)
    std::vector<double> b, beq;  // one per row
    std::vector<double> lb, ub;  // n, +-infinity for none
    std::vector<double> x0;      // empty, or n values with NaN where there is no start value
    Options options;
};

struct Result {
    int exitflag = 0;
    bool hasPoint = false;  // x and fval hold a point checked against the model
    std::vector<double> x;
    double fval = 0;
    // NaN stands for [] in the output.
    double relativeGap = 0, absoluteGap = 0;  // relativegap in percent, as documented
    double numFeasPoints = 0, numNodes = 0;
    double constrViolation = 0;
    double bestBound = 0;
    double time = 0;  // seconds, wall clock
    bool interrupted = false;
    std::string message;
};

// Nonzero *stop (when given) ends the search with its best point. Progress lines for Display
// 'iter' go to console while the search runs (none once *stop is up: a host may act on its
// interrupt in any call into it); flush is called after each.
// Returns false (with the reason in error) only when the solver layer itself failed.
bool solve(const Problem& problem, korvane::TextSink& console, const volatile int* stop,
           Result& result, std::string& error, void (*flush)() = nullptr);

// The outcome's line for Display 'final' and 'iter'; nothing for 'off'.
void showOutcome(const Result& result, const Options& options, korvane::TextSink& console);

// The largest amount by which x breaks a row or a bound of the problem (0 when none).
double constraintViolation(const Problem& problem, const std::vector<double>& x);

}  // namespace intlin

#endif

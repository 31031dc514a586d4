// Reads an MPS model file (fixed or free, plain or gzip-compressed) into the arguments that
// korvane takes: PTYPE, C, A, B, CTYPE, LB, UB, RANGEVAR, VARTYPE.
//
// Parsing is COIN-OR's CoinMpsIO; this layer adds what it leaves out (the objective sense of
// an OBJSENSE section), refuses what korvane cannot express (quadratic objectives, SOS,
// semi-continuous columns) instead of dropping it, and turns rows into korvane's letters:
//   E row             -> 'E', B = rhs
//   L row / G row     -> 'L' / 'G', B = rhs
//   any ranged row    -> 'R', B = lower end, RANGEVAR = upper - lower (>= 0), so that
//                        korvane's [B, B + RANGEVAR] is the interval MPS defines:
//                        E with R < 0: [rhs + R, rhs];  E with R >= 0: [rhs, rhs + R];
//                        L: [rhs - |R|, rhs];  G: [rhs, rhs + |R|].
//   a row whose both ends are infinite -> 'L' with B = +Inf (kept so row numbers stay).
// Free (N) rows other than the first are dropped, as MPS defines them.
//
// Columns: no BOUNDS entry gives [0, Inf); an integer column (MARKER lines) without bounds
// gives [0, 1], the MPS convention. VARTYPE is 'B' for an integer column whose bounds are
// exactly [0, 1], 'I' for any other integer column, 'C' otherwise. File values of magnitude
// 1e30 or more are infinite.
//
// The objective constant (an RHS entry on the objective row, which MPS reads as minus the
// constant) has no place among korvane's arguments; it comes back as objectiveConstant, so
// the model's objective is korvane's objval + objectiveConstant.
#ifndef MPS_MPS_MODEL_H
#define MPS_MPS_MODEL_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mps {

struct MpsModel {
    std::string name;  // the NAME card's problem name
    int sense = 1;     // PTYPE: 1 minimise, -1 maximise
    int64_t nrows = 0;
    int64_t ncols = 0;
    std::vector<double> c;  // ncols
    // A in compressed columns: colStart has ncols + 1 entries; rows ascend within a column
    // and every stored value is nonzero.
    std::vector<int64_t> colStart;
    std::vector<int64_t> rowIndex;
    std::vector<double> value;
    std::vector<double> b;         // nrows
    std::string ctype;             // nrows letters E, L, G, R
    std::vector<double> lb, ub;    // ncols, +-Inf where unbounded
    std::vector<double> rangevar;  // nrows, 0 except on R rows
    std::string vartype;           // ncols letters C, B, I
    double objectiveConstant = 0;
};

struct ReadControl {
    // Nonzero (the host's Ctrl-C) ends the reading with "reading was interrupted".
    const volatile int* stop = nullptr;
    // The reading child is ended after this long; 0 gives defaultTimeLimit for the file.
    double timeLimitSeconds = 0;
};

// The reading child's time limit for a cleaned copy of copyBytes bytes: CoinMpsIO reads
// some 80 MB a second here, and the limit allows a minute plus a second a megabyte, so only
// a file it cannot finish runs into it.
double defaultTimeLimit(uint64_t copyBytes);

// Reads filename into model. On failure returns false, leaves model empty and puts a
// one-line reason in error. Prints nothing.
bool readMpsModel(const std::string& filename, MpsModel& model, std::string& error,
                  const ReadControl& control = ReadControl());

// The checks a file passes before CoinMpsIO reads it, and the cleaned copy it reads instead,
// written to out; in this process. False with a one-line reason when the file is refused.
// sense is the file's OBJSENSE (1 without one).
bool cleanMpsFile(const std::string& path, std::FILE* out, int& sense, std::string& error);

}  // namespace mps

#endif

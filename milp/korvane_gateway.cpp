// korvane: [x, objval, iter, status, slack] = korvane(PTYPE, C, A, B, CTYPE, LB, UB, RANGEVAR,
//                                                     VARTYPE, X0I, X0, VERBOSE, SAVE, OPTIONS)
//
// Tests the counts, then every input in argument order (the first fault ends the call), makes
// the five outputs, fills the defaults, and drives the listing, the packing and the solver run.
//
// Every error and warning carries an identifier: korvane:<INPUT> for a fault of that input
// (korvane:C, korvane:A, ...), and korvane:nargin, korvane:nargout, korvane:outOfMemory,
// korvane:solverFailed, korvane:noVartype, korvane:noX0, korvane:extraArgs. pkg/inst/korvane.m
// lists them for the user.
//
// Everything a call takes has one owner, CallState, whose end gives it all back: after a solve
// as much as when an error unwinds the call, so "There were errors." is raised only once the
// state is gone and nothing is left for the host to reclaim.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "host/host_api.h"
#include "host/host_arrays.h"
#include "host/host_interrupt.h"
#include "host/host_warning.h"
#include "milp/constraint_matrix.h"
#include "milp/milp_problem.h"
#include "milp/model_listing.h"
#include "milp/solve_milp.h"
#include "milp/text_sink.h"

namespace korvane {
namespace {

using host::HostBlock;

constexpr size_t kMaxCount = std::numeric_limits<int32_t>::max();

class HostConsole : public TextSink {
  public:
    void write(const char* text) override { mexPrintf("%s", text); }
    void warn(const char* id, const std::string& text) override { host::warning(id, text.c_str()); }
};

class HostAllocator : public Allocator {
  public:
    void* allocate(size_t count, size_t size) override { return mxCalloc(count, size); }
    void release(void* block) override { mxFree(block); }
};

using host::fail;

// The messages that carry counts; every count is within 32 bits by the time they are raised.
[[noreturn]] void fail(const char* id, const char* format, size_t first, size_t second = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, static_cast<int>(first), static_cast<int>(second));
    fail(id, text);
}

void warn(const char* id, const char* text) { host::warning(id, text); }

// NaN is refused in every input: in a dense A the packing would leave it out, and a different
// model would be solved. Infinite costs and coefficients are refused as well; infinite
// right-hand sides, bounds and ranges stay, as they mean open rows and columns.
bool refused(double v, bool infinityToo) { return std::isnan(v) || (infinityToo && std::isinf(v)); }
const char* valueName(double v) { return std::isnan(v) ? "NaN" : v > 0 ? "Inf" : "-Inf"; }

// Ends the call at the first refused entry of a column input, named by its 1-based position.
void checkEntries(const char* id, const char* name, const double* values, size_t count,
                  bool infinityToo) {
    for (size_t i = 0; i < count; ++i) {
        if (!refused(values[i], infinityToo)) continue;
        char text[80];
        std::snprintf(text, sizeof text, "%s(%zu) is %s.", name, i + 1, valueName(values[i]));
        fail(id, text);
    }
}

// The same for A, at (row, column); a sparse A checks the entries it stores, column by column.
void checkMatrixEntries(const MatrixView& a) {
    auto refuse = [](size_t row, size_t col, double v) {
        char text[80];
        std::snprintf(text, sizeof text, "A(%zu,%zu) is %s.", row + 1, col + 1, valueName(v));
        fail("korvane:A", text);
    };
    const size_t m = static_cast<size_t>(a.rows), n = static_cast<size_t>(a.cols);
    if (a.sparse()) {
        for (size_t j = 0; j < n; ++j)
            for (int64_t p = a.colStarts[j]; p < a.colStarts[j + 1]; ++p)
                if (refused(a.values[p], true))
                    refuse(static_cast<size_t>(a.rowIndex[p]), j, a.values[p]);
        return;
    }
    for (size_t e = 0; e < m * n; ++e)
        if (refused(a.values[e], true)) refuse(e % m, e / m, a.values[e]);
}

const char* packStatusId(PackStatus status) {
    return status == PackStatus::NoMemory ? "korvane:outOfMemory" : "korvane:A";
}

using host::isCharColumn;
using host::isRealColumn;
using host::isRealScalar;

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Copies a char column of `count` letters into a buffer of count + 1 and checks every letter.
// Returns whether any letter is `noted`.
bool copyLetters(const mxArray* a, size_t count, HostBlock& buffer, const char* id,
                 const char* allowed, const char* letterMessage, char noted) {
    char* text = buffer.take<char>(count + 1);
    if (mxGetString(a, text, static_cast<mwSize>(count + 1)) != 0)
        fail(id, "Could not convert string data.");
    // A table of the allowed letters: a large VARTYPE is half a million of them.
    bool allowedLetter[256] = {};
    for (const char* c = allowed; *c; ++c) allowedLetter[static_cast<unsigned char>(*c)] = true;
    bool seen = false;
    for (size_t i = 0; i < count; ++i) {
        if (!allowedLetter[static_cast<unsigned char>(text[i])]) fail(id, letterMessage);
        seen = seen || text[i] == noted;
    }
    return seen;
}

// One field of OPTIONS: a real matrix of two columns, parameter numbers then values.
void readParameters(const mxArray* options, const char* name, const char* message, HostBlock& copy,
                    int32_t& count, const double*& ids, const double*& values) {
    const mxArray* field = mxGetField(options, 0, name);
    if (!field || mxGetNumberOfDimensions(field) != 2 || mxGetM(field) == 0) return;
    if (mxGetN(field) != 2 || !host::isRealNumeric(field) || mxGetM(field) > kMaxCount)
        fail("korvane:OPTIONS", message);
    const size_t rows = mxGetM(field);
    const double* data = host::realValues(field, copy);
    count = static_cast<int32_t>(rows);
    ids = data;
    values = data + rows;
}

// Everything one call owns. Members end in reverse order of declaration, which hands the host
// its blocks back in one order on every path, error or not: the packed matrix first (by hand,
// since it needs the problem and the allocator, which end after it), then the buffers the
// intake made, then the copies of the inputs.
struct CallState {
    // Copies of inputs that are not dense doubles.
    HostBlock dblparCopy, intparCopy;
    HostBlock startvalCopy, rngvalCopy, ubCopy, lbCopy, rhsCopy, matrixCopy, costCopy;
    // Buffers the intake makes.
    HostBlock ubDefault, lbDefault, rngvalDefault;
    HostBlock startind, coltype, rowsense;
    MilpProblem p;
    PackedBuffers matrix;
    HostAllocator alloc;

    ~CallState() { releaseConstraintMatrix(p, matrix, alloc); }
};

// The inputs of a call: input i (1-based) counts as absent when not given or empty.
struct Inputs {
    int count;
    const mxArray** list;
    const mxArray* operator()(int i) const { return count >= i ? list[i - 1] : nullptr; }
    bool present(int i) const { return !host::isAbsent((*this)(i)); }
};

// A real column input of `rows` entries, NaN refused: B, LB, UB, RANGEVAR and X0.
const double* readColumn(const mxArray* a, const char* name, size_t rows, HostBlock& copy) {
    const std::string id = std::string("korvane:") + name;
    if (!isRealColumn(a, rows)) {
        char text[96];
        std::snprintf(text, sizeof text, "%s must be a real valued %d by 1 column vector.", name,
                      static_cast<int>(rows));
        fail(id.c_str(), text);
    }
    const double* values = host::realValues(a, copy);
    checkEntries(id.c_str(), name, values, rows, false);
    return values;
}

void readSense(const mxArray* ptype, MilpProblem& p) {
    if (!isRealScalar(ptype)) fail("korvane:PTYPE", "PTYPE must be either 1 or -1.");
    const double senseValue = host::realScalar(ptype);
    if (!sameBits(senseValue, 1.0) && !sameBits(senseValue, -1.0))
        fail("korvane:PTYPE", "PTYPE must be either 1 or -1.");
    p.sense = static_cast<int32_t>(senseValue);
}

void readCost(const mxArray* c, CallState& s) {
    if (!host::isRealNumeric(c) || mxGetM(c) < 1 || mxGetN(c) != 1)
        fail("korvane:C", "C must be a real valued column vector.");
    if (mxGetM(c) > kMaxCount) fail("korvane:C", "C has more than 2147483647 rows.");
    s.p.ncols = static_cast<int32_t>(mxGetM(c));
    s.p.cost = host::realValues(c, s.costCopy);
    checkEntries("korvane:C", "C", s.p.cost, mxGetM(c), true);
}

MatrixView readMatrix(const mxArray* a, CallState& s, TextSink& console) {
    const size_t n = static_cast<size_t>(s.p.ncols);
    if (host::isAbsent(a)) {
        console.write("\n Note: If you are trying to solve an unconstrained problem one remedy is");
        console.write(
            "\n to artificially introduce some BIG constraints that will never be active.");
        fail("korvane:A", "\n\n CPLEX requires non-empty constraints!");
    }
    if (mxGetM(a) > kMaxCount) fail("korvane:A", "A has more than 2147483647 rows.");
    if (!host::isRealNumeric(a) || mxGetN(a) != n)
        fail("korvane:A", "A must be a real valued %d by %d matrix.", mxGetM(a), n);
    s.p.nrows = static_cast<int32_t>(mxGetM(a));
    const host::RealMatrix stored = host::realMatrix(a, s.matrixCopy);
    const MatrixView matrix{static_cast<int64_t>(stored.rows), static_cast<int64_t>(stored.cols),
                            stored.values, stored.colStarts, stored.rowIndex};
    if (matrix.sparse()) {
        const PackStatus status = checkMatrix(matrix);
        if (status != PackStatus::Ok) fail(packStatusId(status), packStatusMessage(status));
    }
    checkMatrixEntries(matrix);
    return matrix;
}

// X0I: the 1-based columns that get a start value, stored 0-based.
void readStartColumns(const mxArray* x0i, CallState& s) {
    const size_t n = static_cast<size_t>(s.p.ncols);
    if (!host::isRealNumeric(x0i) || mxGetM(x0i) > n || mxGetN(x0i) != 1)
        fail("korvane:X0I", "X0I must be a real valued column vector.");
    const size_t k = mxGetM(x0i);
    HostBlock x0iCopy;
    const double* columns = host::realValues(x0i, x0iCopy);
    int32_t* startind = s.startind.take<int32_t>(k);
    s.p.nstart = static_cast<int32_t>(k);
    s.p.startind = startind;
    for (size_t i = 0; i < k; ++i) {
        const double column = std::trunc(columns[i]);  // NaN stays NaN and fails below
        if (!(column >= 1.0 && column <= static_cast<double>(n)))
            fail("korvane:X0I", "X0I contains an index out of bounds.");
        startind[i] = static_cast<int32_t>(column) - 1;
    }
}

int32_t readFlag(const mxArray* a, const char* id, const char* message) {
    if (!isRealScalar(a)) fail(id, message);
    return orderedNonzero(host::realScalar(a)) ? 1 : 0;
}

// Inputs 5 to 14, each tested only when present, in argument order.
void readOptional(const Inputs& in, CallState& s) {
    MilpProblem& p = s.p;
    const size_t m = static_cast<size_t>(p.nrows), n = static_cast<size_t>(p.ncols);
    bool rangedRow = false;
    if (in.present(5)) {
        if (!isCharColumn(in(5), m))
            fail("korvane:CTYPE", "CTYPE must be a char valued %d by 1 column vector.", m);
        rangedRow = copyLetters(in(5), m, s.rowsense, "korvane:CTYPE", "ELGR",
                                "CTYPE must contain only E,L,G,R", 'R');
        p.rowsense = s.rowsense.as<char>();
    }
    if (in.present(6)) p.lb = readColumn(in(6), "LB", n, s.lbCopy);
    if (in.present(7)) p.ub = readColumn(in(7), "UB", n, s.ubCopy);
    if (in.present(8)) {
        p.rngval = readColumn(in(8), "RANGEVAR", m, s.rngvalCopy);
    } else if (rangedRow) {
        fail("korvane:RANGEVAR",
             "At least one constraint is of the range type\n you must specify RANGEVAR.");
    }
    if (in.present(9)) {
        if (!isCharColumn(in(9), n))
            fail("korvane:VARTYPE", "VARTYPE must be a char valued %d by 1 column vector.", n);
        copyLetters(in(9), n, s.coltype, "korvane:VARTYPE", "CBI",
                    "VARTYPE must contain only C,B,I", '\0');
        p.coltype = s.coltype.as<char>();
    } else {
        warn("korvane:noVartype", "Omitting VARTYPE you are assuming all variables are continuous");
    }
    if (in.present(10)) readStartColumns(in(10), s);
    const size_t k = static_cast<size_t>(p.nstart);
    if (in.present(11)) {
        p.startval = readColumn(in(11), "X0", k, s.startvalCopy);
    } else if (k != 0) {
        warn("korvane:noX0", "X0I were specified but X0 is not specified.");
    }
    if (in.present(12))
        p.verbose = readFlag(in(12), "korvane:VERBOSE", "VERBOSE must be a real valued scalar.");
    if (in.present(13))
        p.save = readFlag(in(13), "korvane:SAVE", "SAVE must be a real valued scalar.");

    // An empty struct array has no element 0 to read fields from.
    const mxArray* options = in(14);
    if (options && mxIsStruct(options) && mxGetNumberOfElements(options) > 0) {
        readParameters(options, "int", "OPTIONS.int must be a matrix of size nintpar x 2.",
                       s.intparCopy, p.nintpar, p.intpar_id, p.intpar_val);
        readParameters(options, "double", "OPTIONS.double must be a matrix of size ndoublepar x 2.",
                       s.dblparCopy, p.ndoublepar, p.dblpar_id, p.dblpar_val);
    }
}

// Row senses L, columns C, ranges 0 and open bounds where the inputs gave none.
void fillDefaults(CallState& s) {
    MilpProblem& p = s.p;
    const size_t m = static_cast<size_t>(p.nrows), n = static_cast<size_t>(p.ncols);
    if (!p.rowsense) {
        char* rows = s.rowsense.take<char>(m + 1);
        std::memset(rows, 'L', m);
        p.rowsense = rows;
    }
    if (!p.coltype) {
        char* cols = s.coltype.take<char>(n + 1);
        std::memset(cols, 'C', n);
        p.coltype = cols;
    }
    if (!p.rngval) p.rngval = s.rngvalDefault.take<double>(m);
    if (!p.ub) {
        double* ub = s.ubDefault.take<double>(n);
        for (size_t j = 0; j < n; ++j) ub[j] = mxGetInf();
        p.ub = ub;
    }
    if (!p.lb) {
        double* lb = s.lbDefault.take<double>(n);
        for (size_t j = 0; j < n; ++j) lb[j] = -mxGetInf();
        p.lb = lb;
    }
}

// Tests the inputs, makes the outputs and solves; returns the solver's result. Everything it
// took is given back when it returns.
int32_t intakeAndSolve(int nlhs, mxArray* plhs[], const Inputs& in) {
    host::OutputList outputs(nlhs, plhs);  // ends after the state, as it was made before it
    CallState s;
    MilpProblem& p = s.p;
    HostConsole console;
    readSense(in(1), p);
    readCost(in(2), s);
    const MatrixView matrix = readMatrix(in(3), s, console);
    p.rhs = readColumn(in(4), "B", static_cast<size_t>(p.nrows), s.rhsCopy);
    readOptional(in, s);
    if (in.count > 14) warn("korvane:extraArgs", "Extra parameters ignored.");

    p.out_x = mxGetPr(outputs.place(0, mxCreateDoubleMatrix(p.ncols, 1, mxREAL)));
    p.out_objval = mxGetPr(outputs.place(1, mxCreateDoubleMatrix(1, 1, mxREAL)));
    p.out_iter = mxGetPr(outputs.place(2, mxCreateDoubleMatrix(1, 1, mxREAL)));
    p.out_status = mxGetPr(outputs.place(3, mxCreateDoubleMatrix(1, 1, mxREAL)));
    p.out_slack = mxGetPr(outputs.place(4, mxCreateDoubleMatrix(p.nrows, 1, mxREAL)));
    fillDefaults(s);

    if (p.verbose) printModel(p, matrix, console);
    const PackStatus packed = packConstraintMatrix(matrix, p, s.matrix, s.alloc);
    if (packed != PackStatus::Ok) fail(packStatusId(packed), packStatusMessage(packed));
    return solveMilp(p, console, host::interruptFlag());
}

void run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs < 4) fail("korvane:nargin", "at least 4 input arguments required");
    if (nlhs > 5) fail("korvane:nargout", "Too many output arguments.");
    if (intakeAndSolve(nlhs, plhs, Inputs{nrhs, prhs}) != 0)
        fail("korvane:solverFailed", "There were errors.");
}

}  // namespace
}  // namespace korvane

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    korvane::run(nlhs, plhs, nrhs, prhs);
}

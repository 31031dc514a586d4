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
// Own buffers live in HostBlocks: a successful or solver-failed call releases them all, in a
// fixed order, before it returns; when an error ends the call, the unwinding releases what was
// taken so far, so nothing is left for the host to reclaim.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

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

// The text goes through "%s", so that it reaches the user exactly as written here.
[[noreturn]] void fail(const char* id, const char* text) {
    mexErrMsgIdAndTxt(id, "%s", text);
    std::abort();  // not reached; a host's mex.h need not say that the call never returns
}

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

bool isRealScalar(const mxArray* a) {
    return host::isRealNumeric(a) && mxGetM(a) == 1 && mxGetN(a) == 1;
}
bool isRealColumn(const mxArray* a, size_t rows) {
    return host::isRealNumeric(a) && mxGetM(a) == rows && mxGetN(a) == 1;
}
bool isCharColumn(const mxArray* a, size_t rows) {
    return host::isCharMatrix(a) && mxGetM(a) == rows && mxGetN(a) == 1;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Copies a char column of `count` letters into a buffer of count + 1 and checks every letter.
// Returns whether any letter is `noted`.
bool copyLetters(const mxArray* a, size_t count, HostBlock& buffer, const char* id,
                 const char* allowed, const char* letterMessage, char noted) {
    char* text = buffer.take<char>(count + 1);
    if (mxGetString(a, text, static_cast<mwSize>(count + 1)) != 0)
        fail(id, "Could not convert string data.");
    bool seen = false;
    for (size_t i = 0; i < count; ++i) {
        if (text[i] == '\0' || !std::strchr(allowed, text[i])) fail(id, letterMessage);
        if (text[i] == noted) seen = true;
    }
    return seen;
}

// One field of OPTIONS: a real matrix of two columns, parameter numbers then values.
void readParameters(const mxArray* options, const char* name, const char* message,
                    HostBlock& copy, int32_t& count, const double*& ids, const double*& values) {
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

// Everything one call owns. Declared in one place so that unwinding releases it all.
struct CallState {
    MilpProblem p;
    // Buffers the intake makes.
    HostBlock rowsense, coltype, startind;
    HostBlock rngvalDefault, lbDefault, ubDefault;
    // Copies of inputs that are not dense doubles.
    HostBlock costCopy, matrixCopy, rhsCopy, lbCopy, ubCopy, rngvalCopy, startvalCopy;
    HostBlock intparCopy, dblparCopy;
    PackedBuffers matrix;
    HostAllocator alloc;

    ~CallState() { releaseConstraintMatrix(p, matrix, alloc); }

    // The release order korvane keeps (matrix, row and column letters, start columns, default
    // bounds and ranges), then the input copies.
    void release() {
        releaseConstraintMatrix(p, matrix, alloc);
        rowsense.release();
        coltype.release();
        startind.release();
        rngvalDefault.release();
        lbDefault.release();
        ubDefault.release();
        for (HostBlock* copy : {&costCopy, &matrixCopy, &rhsCopy, &lbCopy, &ubCopy, &rngvalCopy,
                                &startvalCopy, &intparCopy, &dblparCopy})
            copy->release();
    }
};

void run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs < 4) fail("korvane:nargin", "at least 4 input arguments required");
    if (nlhs > 5) fail("korvane:nargout", "Too many output arguments.");

    auto given = [&](int i) { return nrhs >= i ? prhs[i - 1] : nullptr; };
    auto present = [&](int i) {
        const mxArray* a = given(i);
        return a && mxGetM(a) != 0 && mxGetN(a) != 0;
    };

    CallState s;
    MilpProblem& p = s.p;
    HostConsole console;

    const mxArray* ptype = prhs[0];
    if (!isRealScalar(ptype)) fail("korvane:PTYPE", "PTYPE must be either 1 or -1.");
    const double senseValue = host::realScalar(ptype);
    if (!sameBits(senseValue, 1.0) && !sameBits(senseValue, -1.0))
        fail("korvane:PTYPE", "PTYPE must be either 1 or -1.");
    p.sense = static_cast<int32_t>(senseValue);

    const mxArray* c = prhs[1];
    if (!host::isRealNumeric(c) || mxGetM(c) < 1 || mxGetN(c) != 1)
        fail("korvane:C", "C must be a real valued column vector.");
    if (mxGetM(c) > kMaxCount) fail("korvane:C", "C has more than 2147483647 rows.");
    const size_t n = mxGetM(c);
    p.ncols = static_cast<int32_t>(n);
    p.cost = host::realValues(c, s.costCopy);
    checkEntries("korvane:C", "C", p.cost, n, true);

    const mxArray* a = prhs[2];
    if (!a || mxGetM(a) == 0 || mxGetN(a) == 0) {
        console.write("\n Note: If you are trying to solve an unconstrained problem one remedy is");
        console.write("\n to artificially introduce some BIG constraints that will never be active.");
        fail("korvane:A", "\n\n CPLEX requires non-empty constraints!");
    }
    if (mxGetM(a) > kMaxCount) fail("korvane:A", "A has more than 2147483647 rows.");
    if (!host::isRealNumeric(a) || mxGetN(a) != n)
        fail("korvane:A", "A must be a real valued %d by %d matrix.", mxGetM(a), n);
    const size_t m = mxGetM(a);
    p.nrows = static_cast<int32_t>(m);
    MatrixView matrix;
    if (mxIsSparse(a)) {
        matrix = MatrixView{static_cast<int64_t>(m), static_cast<int64_t>(n), mxGetPr(a),
                            mxGetJc(a), mxGetIr(a)};
        const PackStatus status = checkMatrix(matrix);
        if (status != PackStatus::Ok) fail(packStatusId(status), packStatusMessage(status));
    } else {
        matrix = MatrixView::dense(static_cast<int64_t>(m), static_cast<int64_t>(n),
                                   host::realValues(a, s.matrixCopy));
    }
    checkMatrixEntries(matrix);

    const mxArray* b = prhs[3];
    if (!isRealColumn(b, m)) fail("korvane:B", "B must be a real valued %d by 1 column vector.", m);
    p.rhs = host::realValues(b, s.rhsCopy);
    checkEntries("korvane:B", "B", p.rhs, m, false);

    bool rangedRow = false;
    if (present(5)) {
        if (!isCharColumn(given(5), m))
            fail("korvane:CTYPE", "CTYPE must be a char valued %d by 1 column vector.", m);
        rangedRow = copyLetters(given(5), m, s.rowsense, "korvane:CTYPE", "ELGR",
                                "CTYPE must contain only E,L,G,R", 'R');
        p.rowsense = s.rowsense.as<char>();
    }

    if (present(6)) {
        if (!isRealColumn(given(6), n))
            fail("korvane:LB", "LB must be a real valued %d by 1 column vector.", n);
        p.lb = host::realValues(given(6), s.lbCopy);
        checkEntries("korvane:LB", "LB", p.lb, n, false);
    }
    if (present(7)) {
        if (!isRealColumn(given(7), n))
            fail("korvane:UB", "UB must be a real valued %d by 1 column vector.", n);
        p.ub = host::realValues(given(7), s.ubCopy);
        checkEntries("korvane:UB", "UB", p.ub, n, false);
    }

    if (present(8)) {
        if (!isRealColumn(given(8), m))
            fail("korvane:RANGEVAR", "RANGEVAR must be a real valued %d by 1 column vector.", m);
        p.rngval = host::realValues(given(8), s.rngvalCopy);
        checkEntries("korvane:RANGEVAR", "RANGEVAR", p.rngval, m, false);
    } else if (rangedRow) {
        fail("korvane:RANGEVAR",
             "At least one constraint is of the range type\n you must specify RANGEVAR.");
    }

    if (present(9)) {
        if (!isCharColumn(given(9), n))
            fail("korvane:VARTYPE", "VARTYPE must be a char valued %d by 1 column vector.", n);
        copyLetters(given(9), n, s.coltype, "korvane:VARTYPE", "CBI",
                    "VARTYPE must contain only C,B,I", '\0');
        p.coltype = s.coltype.as<char>();
    } else {
        warn("korvane:noVartype", "Omitting VARTYPE you are assuming all variables are continuous");
    }

    if (present(10)) {
        const mxArray* x0i = given(10);
        if (!host::isRealNumeric(x0i) || mxGetM(x0i) > n || mxGetN(x0i) != 1)
            fail("korvane:X0I", "X0I must be a real valued column vector.");
        const size_t k = mxGetM(x0i);
        HostBlock x0iCopy;
        const double* columns = host::realValues(x0i, x0iCopy);
        int32_t* startind = s.startind.take<int32_t>(k);
        p.nstart = static_cast<int32_t>(k);
        p.startind = startind;
        for (size_t i = 0; i < k; ++i) {
            const double column = std::trunc(columns[i]);  // NaN stays NaN and fails below
            if (!(column >= 1.0 && column <= static_cast<double>(n)))
                fail("korvane:X0I", "X0I contains an index out of bounds.");
            startind[i] = static_cast<int32_t>(column) - 1;
        }
    }

    const size_t k = static_cast<size_t>(p.nstart);
    if (present(11)) {
        if (!isRealColumn(given(11), k))
            fail("korvane:X0", "X0 must be a real valued %d by 1 column vector.", k);
        p.startval = host::realValues(given(11), s.startvalCopy);
        checkEntries("korvane:X0", "X0", p.startval, k, false);
    } else if (k != 0) {
        warn("korvane:noX0", "X0I were specified but X0 is not specified.");
    }

    if (present(12)) {
        if (!isRealScalar(given(12)))
            fail("korvane:VERBOSE", "VERBOSE must be a real valued scalar.");
        p.verbose = orderedNonzero(host::realScalar(given(12))) ? 1 : 0;
    }
    if (present(13)) {
        if (!isRealScalar(given(13))) fail("korvane:SAVE", "SAVE must be a real valued scalar.");
        p.save = orderedNonzero(host::realScalar(given(13))) ? 1 : 0;
    }

    // An empty struct array has no element 0 to read fields from.
    const mxArray* options = given(14);
    if (options && mxIsStruct(options) && mxGetNumberOfElements(options) > 0) {
        readParameters(options, "int", "OPTIONS.int must be a matrix of size nintpar x 2.",
                       s.intparCopy, p.nintpar, p.intpar_id, p.intpar_val);
        readParameters(options, "double", "OPTIONS.double must be a matrix of size ndoublepar x 2.",
                       s.dblparCopy, p.ndoublepar, p.dblpar_id, p.dblpar_val);
    }

    if (nrhs > 14) warn("korvane:extraArgs", "Extra parameters ignored.");

    host::OutputList outputs(nlhs, plhs);
    mxArray* x = outputs.place(0, mxCreateDoubleMatrix(static_cast<mwSize>(n), 1, mxREAL));
    mxArray* objval = outputs.place(1, mxCreateDoubleMatrix(1, 1, mxREAL));
    mxArray* iter = outputs.place(2, mxCreateDoubleMatrix(1, 1, mxREAL));
    mxArray* status = outputs.place(3, mxCreateDoubleMatrix(1, 1, mxREAL));
    mxArray* slack = outputs.place(4, mxCreateDoubleMatrix(static_cast<mwSize>(m), 1, mxREAL));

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

    p.out_x = mxGetPr(x);
    p.out_objval = mxGetPr(objval);
    p.out_iter = mxGetPr(iter);
    p.out_status = mxGetPr(status);
    p.out_slack = mxGetPr(slack);

    if (p.verbose) printModel(p, matrix, console);

    const PackStatus packed = packConstraintMatrix(matrix, p, s.matrix, s.alloc);
    if (packed != PackStatus::Ok) fail(packStatusId(packed), packStatusMessage(packed));

    const int32_t result = solveMilp(p, console, host::interruptFlag());

    s.release();
    outputs.releaseExtras();
    if (result != 0) fail("korvane:solverFailed", "There were errors.");
}

}  // namespace
}  // namespace korvane

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    korvane::run(nlhs, plhs, nrhs, prhs);
}

// intlinprog: [x, fval, exitflag, output] = intlinprog(f, intcon, A, b, Aeq, beq, lb, ub, x0,
//                                                      options), or intlinprog(problem)
//
// Converts the host's arrays into a plain Problem (any numeric or logical class, dense or
// sparse, row or column vectors), checks every argument (the first fault ends the call with
// an intlinprog:<what> identifier), solves, and makes the four outputs. pkg/inst/intlinprog.m
// lists the identifiers for the user.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/host_api.h"
#include "host/host_arrays.h"
#include "host/host_interrupt.h"
#include "intlin/intlinprog_options.h"
#include "intlin/intlinprog_solve.h"
#include "milp/text_sink.h"

namespace intlin {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Counts are held as int in Problem and SparseMatrix, so the numbers of variables and of rows are
// compared with this before they are narrowed.
constexpr size_t kMaxCount = 2147483647;

// Lets the solver layer print without knowing the MEX interface: solve and showOutcome see only
// the TextSink.
class HostConsole : public korvane::TextSink {
  public:
    // The text is an argument and not the format, so a percent sign in it, such as the one in the
    // gap column, is printed as it stands.
    void write(const char* text) override { mexPrintf("%s", text); }
};

// Progress shows while the search runs, not when the call returns.
void flushConsole() {
    // solve receives this function as its flush callback, and showProgress calls it after each
    // progress line.
    mxArray* args[1] = {mxCreateDoubleScalar(1)};  // fflush(stdout)
    host::callHost("fflush", args);
}

using host::fail;
using host::isRealOrLogical;

// Counts are passed as doubles and printed with %.0f, which is exact up to 2^53. A format may use
// fewer than three values, since printf ignores surplus arguments. Text beyond 199 characters is
// cut off.
std::string format(const char* fmt, double a, double b = 0, double c = 0) {
    char text[200];
    std::snprintf(text, sizeof text, fmt, a, b, c);
    return text;
}

// An argument that was not passed is a null pointer in Arguments, so this question comes before
// the array is read.
bool isEmpty(const mxArray* a) { return host::isAbsent(a); }

// Elements of an array isRealOrLogical accepts, column-major, whatever its class and storage.
std::vector<double> entries(const mxArray* a) {
    // A failed read ends the call here, so callers use the vector without a check of their own.
    std::vector<double> out;
    if (!host::realEntries(a, out)) fail("intlinprog:outOfMemory", "Out of memory.");
    return out;
}

// Meant for values that are not finite: 5 would be named Inf. NaN has to be tested first, because
// NaN > 0 is false and would otherwise give "-Inf".
const char* valueName(double v) { return std::isnan(v) ? "NaN" : v > 0 ? "Inf" : "-Inf"; }

// Which non-finite values a vector may hold; by default none. Callers fill it by position as NaN,
// +Inf, -Inf, so {false, true, true} for b takes both infinities and refuses NaN.
struct VectorRule {
    bool nanOk = false, plusInfOk = false, minusInfOk = false;
};

// A vector argument, row or column; count -1 takes any length.
std::vector<double> vectorArg(const mxArray* a, const char* name, long count, const char* per,
                              VectorRule rule = VectorRule()) {
    // The argument's name serves twice, in the identifier (lb gives intlinprog:lb) and at the head
    // of each message.
    const std::string id = std::string("intlinprog:") + name;
    if (isEmpty(a)) {
        // An empty argument is a fault only where entries are required: with count 0 or -1 it
        // gives an empty vector.
        if (count > 0)
            fail(id, std::string(name) + format(" must have %.0f entries (", count) + per +
                         "); it is empty.");
        return {};
    }
    // One dimension must be 1, so a scalar passes as a vector of one entry and a 2-by-3 array is
    // refused.
    if (!isRealOrLogical(a) || (mxGetM(a) != 1 && mxGetN(a) != 1))
        fail(id, std::string(name) + " must be a real vector.");
    std::vector<double> v = entries(a);
    if (count >= 0 && static_cast<long>(v.size()) != count)
        fail(id, std::string(name) + format(" must have %.0f entries (", count) + per +
                     format("); it has %.0f.", static_cast<double>(v.size())));
    for (size_t i = 0; i < v.size(); ++i) {
        const double x = v[i];
        // NaN equals nothing, itself included, so it needs isnan; the infinities can be compared
        // directly. A finite value falls through to false and is accepted.
        const bool refused = std::isnan(x) ? !rule.nanOk
                             : x == kInf   ? !rule.plusInfOk
                             : x == -kInf  ? !rule.minusInfOk
                                           : false;
        if (refused)
            fail(id, std::string(name) + format("(%.0f) is ", static_cast<double>(i + 1)) +
                         valueName(x) + ".");
    }
    return v;
}

// A constraint matrix with n columns, as column-compressed entries; every entry finite.
SparseMatrix matrixArg(const mxArray* a, const char* name, size_t n) {
    const std::string id = std::string("intlinprog:") + name;
    SparseMatrix out;
    out.cols = static_cast<int>(n);
    // The n + 1 column starts exist even for an absent matrix. They are all zero then, so a loop
    // over any column finds no entries.
    out.colStart.assign(n + 1, 0);
    if (isEmpty(a)) return out;
    if (!isRealOrLogical(a))
        fail(id, std::string(name) + " must be a real matrix (dense, sparse or logical).");
    if (mxGetN(a) != n)
        fail(id,
             std::string(name) + format(" must have %.0f columns (one per variable); it has %.0f.",
                                        static_cast<double>(n), static_cast<double>(mxGetN(a))));
    if (mxGetM(a) > kMaxCount) fail(id, std::string(name) + " has too many rows.");
    const size_t m = mxGetM(a);
    out.rows = static_cast<int>(m);
    // Both storage forms go through this one step, so they share the finite check and the
    // numbering from 1 in messages. It appends, so columns must arrive in ascending order. The
    // matrix [0 2; 3 0] gives rowIndex 1, 0, value 3, 2 and colStart 0, 1, 2.
    auto add = [&](size_t i, size_t j, double v) {
        if (!std::isfinite(v))
            fail(id, std::string(name) +
                         format("(%.0f,%.0f) is ", static_cast<double>(i + 1),
                                static_cast<double>(j + 1)) +
                         valueName(v) + ".");
        // Tested after the finite check. A zero adds nothing to a row, so it is left out even when
        // a sparse matrix stores it.
        if (v == 0) return;
        out.rowIndex.push_back(static_cast<int>(i));
        out.value.push_back(v);
    };
    // Numeric storage is read as it is held; a logical matrix is read as its 0s and 1s.
    host::HostBlock copy;
    // Holds the numbers of a logical matrix. stored.values points into this vector, so it has to
    // live until the loop below is done.
    std::vector<double> flags;
    host::RealMatrix stored;
    if (mxIsLogical(a)) {
        flags = entries(a);
        stored.values = flags.data();
    } else {
        stored = host::realMatrix(a, copy);
        if (!stored.values) fail("intlinprog:outOfMemory", "Out of memory.");
    }
    for (size_t j = 0; j < n; ++j) {
        // A logical matrix takes the dense branch, because entries has already laid it out in
        // full, column by column.
        if (stored.sparse()) {
            for (mwIndex k = stored.colStarts[j]; k < stored.colStarts[j + 1]; ++k)
                add(static_cast<size_t>(stored.rowIndex[k]), j, stored.values[k]);
        } else {
            // Column-major position: with m = 3, row 1 of column 2 is element 1 + 2 * 3 = 7.
            for (size_t i = 0; i < m; ++i) add(i, j, stored.values[i + j * m]);
        }
        // The end of column j is the start of column j + 1, so this is stored even when the column
        // added nothing.
        out.colStart[j + 1] = static_cast<int>(out.rowIndex.size());
    }
    return out;
}

// optimoptions('intlinprog', ...) gives an IntlinprogOptions object; its struct() holds the
// options the user set, which is what a plain struct would hold.
bool isOptionsObject(const mxArray* a) { return a != nullptr && mxIsClass(a, "IntlinprogOptions"); }

// Sorts each field by the kind of value it holds and leaves the judgement of names and ranges to
// readOptions. The list holds copies of names, numbers and text, so it does not depend on the
// host's struct afterwards.
std::vector<OptionValue> optionValues(const mxArray* options) {
    std::vector<OptionValue> values;
    if (isOptionsObject(options)) {
        mxArray* in[1] = {const_cast<mxArray*>(options)};
        mxArray* out = nullptr;
        const bool converted = mexCallMATLAB(1, &out, 1, in, "struct") == 0 && out != nullptr;
        const host::OwnedArray plain(out);
        if (!converted) fail("intlinprog:options", "the options object cannot be read.");
        // The converted struct takes the plain path below, and its fields are copied into the list
        // before plain goes out of scope.
        return optionValues(plain.get());
    }
    // An empty array means no options. A struct array without elements passes this line and is
    // refused by the next, as is one with two elements.
    if (isEmpty(options) && !mxIsStruct(options)) return values;
    if (!mxIsStruct(options) || mxGetNumberOfElements(options) != 1)
        fail("intlinprog:options", "options must come from optimoptions, optimset or struct(...).");
    for (int i = 0; i < mxGetNumberOfFields(options); ++i) {
        OptionValue v;
        v.name = mxGetFieldNameByNumber(options, i);
        const mxArray* a = mxGetField(options, 0, v.name.c_str());
        // Tested before the kinds, so that an empty field counts as not set and the option keeps
        // its default.
        if (isEmpty(a)) {
            v.kind = OptionValue::Empty;
        } else if (host::isCharMatrix(a) && mxGetM(a) == 1) {
            v.kind = OptionValue::Text;
            host::text(a, v.text);
        } else if (isRealOrLogical(a) && mxGetNumberOfElements(a) == 1) {
            v.kind = OptionValue::Number;
            // A logical scalar is a number too: true is read as 1.
            v.number = entries(a)[0];
        } else {
            // Kept in the list and not refused here, so that readOptions can report the fault
            // under the option's name.
            v.kind = OptionValue::Other;
        }
        values.push_back(v);
    }
    return values;
}

// The arguments in MATLAB's order, from the list or from a problem structure.
struct Arguments {
    // These pointers are borrowed from the host's argument list or problem struct and are not
    // freed here. Null means the argument was not given.
    const mxArray* f = nullptr;
    const mxArray* intcon = nullptr;
    const mxArray* A = nullptr;
    const mxArray* b = nullptr;
    const mxArray* Aeq = nullptr;
    const mxArray* beq = nullptr;
    const mxArray* lb = nullptr;
    const mxArray* ub = nullptr;
    const mxArray* x0 = nullptr;
    const mxArray* options = nullptr;
};

Arguments fromProblem(const mxArray* problem) {
    if (mxGetNumberOfElements(problem) != 1)
        fail("intlinprog:problem", "problem must be a single struct.");
    Arguments args;
    // Ties each field name to the member it fills. Only the inequality pair has names that differ
    // from the members: Aineq goes to A and bineq to b. Names must match in case, unlike option
    // names.
    const struct {
        const char* name;
        const mxArray* Arguments::*slot;
    } kFields[] = {{"f", &Arguments::f},     {"intcon", &Arguments::intcon},
                   {"Aineq", &Arguments::A}, {"bineq", &Arguments::b},
                   {"Aeq", &Arguments::Aeq}, {"beq", &Arguments::beq},
                   {"lb", &Arguments::lb},   {"ub", &Arguments::ub},
                   {"x0", &Arguments::x0},   {"options", &Arguments::options}};
    for (int i = 0; i < mxGetNumberOfFields(problem); ++i) {
        const char* name = mxGetFieldNameByNumber(problem, i);
        // The solver field is accepted whatever it holds, and its value is not looked at.
        if (std::strcmp(name, "solver") == 0) continue;
        bool known = false;
        for (const auto& field : kFields) {
            if (std::strcmp(name, field.name) != 0) continue;
            args.*(field.slot) = mxGetField(problem, 0, name);
            known = true;
        }
        // Refused and not ignored: a field named A instead of Aineq would otherwise drop those
        // constraints, and a different problem would be solved without a word.
        if (!known)
            fail("intlinprog:problem", std::string("problem has an unknown field '") + name +
                                           "'; it takes f, intcon, Aineq, bineq, Aeq, beq, lb, "
                                           "ub, x0, options and solver.");
    }
    return args;
}

// The number of variables: f's length, or when f is empty the width of the first matrix or
// the length of the first bound given.
size_t variableCount(const Arguments& args) {
    // Counts elements whatever the shape. A 2-by-3 f gives 6 here and is refused later by
    // vectorArg.
    if (!isEmpty(args.f)) return mxGetNumberOfElements(args.f);
    // With an empty f and a 2-by-5 A the answer is 5. The other arguments are then checked against
    // that number.
    for (const mxArray* a : {args.A, args.Aeq})
        if (!isEmpty(a)) return mxGetN(a);
    for (const mxArray* a : {args.lb, args.ub})
        if (!isEmpty(a)) return mxGetNumberOfElements(a);
    // fail does not return, so no value is needed after it.
    fail("intlinprog:f", "f is empty and no other argument gives the number of variables.");
}

// Result uses NaN for a figure that does not exist, and the user sees it as [].
mxArray* scalarOrEmpty(double v) {
    return std::isnan(v) ? mxCreateDoubleMatrix(0, 0, mxREAL) : mxCreateDoubleScalar(v);
}

mxArray* outputStruct(const Result& r) {
    const char* names[] = {"relativegap",     "absolutegap", "numfeaspoints", "numnodes",
                           "constrviolation", "message",     "bestbound",     "time"};
    // The count 8 must match the names above. The struct takes over each array set into it, so
    // none is destroyed here.
    mxArray* s = mxCreateStructMatrix(1, 1, 8, names);
    mxSetField(s, 0, "relativegap", scalarOrEmpty(r.relativeGap));
    mxSetField(s, 0, "absolutegap", scalarOrEmpty(r.absoluteGap));
    mxSetField(s, 0, "numfeaspoints", mxCreateDoubleScalar(r.numFeasPoints));
    mxSetField(s, 0, "numnodes", mxCreateDoubleScalar(r.numNodes));
    mxSetField(s, 0, "constrviolation", scalarOrEmpty(r.constrViolation));
    mxSetField(s, 0, "message", mxCreateString(r.message.c_str()));
    mxSetField(s, 0, "bestbound", scalarOrEmpty(r.bestBound));
    mxSetField(s, 0, "time", mxCreateDoubleScalar(r.time));
    return s;
}

// The arguments from the list, in MATLAB's order, or from a problem structure.
Arguments argumentsOf(int nrhs, const mxArray* prhs[]) {
    // A lone argument that is not a struct goes on to the count check and is refused there.
    if (nrhs == 1 && mxIsStruct(prhs[0])) return fromProblem(prhs[0]);
    if (nrhs < 4 || nrhs > 10)
        fail("intlinprog:nargin",
             "intlinprog takes a problem structure, or 4 to 10 arguments: "
             "f, intcon, A, b, Aeq, beq, lb, ub, x0, options.");
    Arguments args;
    // The order here is the calling order, since the loop fills the slots by position. Arguments
    // beyond nrhs stay null.
    const mxArray** slots[] = {&args.f,   &args.intcon, &args.A,  &args.b,  &args.Aeq,
                               &args.beq, &args.lb,     &args.ub, &args.x0, &args.options};
    for (int i = 0; i < nrhs; ++i) *slots[i] = prhs[i];
    // The older call intlinprog(f, intcon, A, b, Aeq, beq, lb, ub, options).
    if (nrhs == 9 && (mxIsStruct(prhs[8]) || isOptionsObject(prhs[8]))) {
        // The loop has stored this ninth argument as x0. It is moved, and x0 cleared, or
        // readProblem would try to read the options as a start vector.
        args.options = prhs[8];
        args.x0 = nullptr;
    }
    return args;
}

// intcon as 0-based variable numbers, ascending, each once.
std::vector<int> integerColumns(const mxArray* a, size_t n) {
    // All non-finite values are let through, so that the check below refuses them with intcon's
    // own message.
    const std::vector<double> intcon = vectorArg(a, "intcon", -1, "", {true, true, true});
    std::vector<bool> isInteger(n, false);
    for (size_t i = 0; i < intcon.size(); ++i) {
        const double c = intcon[i];
        // The range test is negated so that NaN, which fails every comparison, is refused. It also
        // has to precede the conversion to size_t below. With n = 4, the values 0, 2.5 and 5 are
        // all refused.
        if (!(c >= 1 && c <= static_cast<double>(n)) || c != std::floor(c)) {
            std::string text = format(
                "intcon must hold variable numbers, integers from 1 to "
                "%.0f; intcon(%.0f) is ",
                static_cast<double>(n), static_cast<double>(i + 1));
            // Seventeen digits keep a value just off an integer from being printed as that
            // integer.
            text += std::isfinite(c) ? format("%.17g", c) : valueName(c);
            fail("intlinprog:intcon", text + ".");
        }
        // Marking a flag for each variable removes duplicates and sorts: with n = 4, intcon [3 1
        // 3] gives columns 0 and 2.
        isInteger[static_cast<size_t>(c) - 1] = true;
    }
    std::vector<int> columns;
    for (size_t j = 0; j < n; ++j)
        if (isInteger[j]) columns.push_back(static_cast<int>(j));
    return columns;
}

// Every argument checked in MATLAB's order; the first fault ends the call.
Problem readProblem(const Arguments& args) {
    Problem p;
    const size_t n = variableCount(args);
    if (n > kMaxCount) fail("intlinprog:f", "f has too many entries.");
    p.n = static_cast<int>(n);
    p.f = vectorArg(args.f, "f", -1, "");
    // An empty f stands for a zero objective, so any feasible point is as good as another.
    if (p.f.empty()) p.f.assign(n, 0.0);
    p.intcon = integerColumns(args.intcon, n);

    p.A = matrixArg(args.A, "A", n);
    // A is read before b because its row count sets the length b must have; the same holds for Aeq
    // and beq.
    p.b = vectorArg(args.b, "b", p.A.rows, "one per row of A", {false, true, true});
    p.Aeq = matrixArg(args.Aeq, "Aeq", n);
    p.beq = vectorArg(args.beq, "beq", p.Aeq.rows, "one per row of Aeq");
    const char* perVariable = "one per variable";
    // A missing bound vector leaves each variable unbounded on that side. A given one may hold
    // only its own infinity: -Inf in lb, +Inf in ub.
    p.lb = isEmpty(args.lb) ? std::vector<double>(n, -kInf)
                            : vectorArg(args.lb, "lb", p.n, perVariable, {false, false, true});
    p.ub = isEmpty(args.ub) ? std::vector<double>(n, kInf)
                            : vectorArg(args.ub, "ub", p.n, perVariable, {false, true, false});
    for (size_t j = 0; j < n; ++j) {
        // Equal bounds pass and fix the variable. NaN was refused above, so this comparison fails
        // only for bounds that cross.
        if (p.lb[j] <= p.ub[j]) continue;
        char text[200];
        std::snprintf(text, sizeof text, "lb(%zu) = %.17g is above ub(%zu) = %.17g.", j + 1,
                      p.lb[j], j + 1, p.ub[j]);
        fail("intlinprog:bounds", text);
    }
    // Without a start p.x0 stays empty. In a given one NaN marks a variable with no start value,
    // which solve leaves out.
    if (!isEmpty(args.x0))
        p.x0 =
            vectorArg(args.x0, "x0", p.n, "one per variable, NaN for none", {true, false, false});

    // Options come last, so a fault in the problem's data is reported before one in the options.
    const OptionError optionError = readOptions(optionValues(args.options), p.options);
    if (!optionError.id.empty()) fail(optionError.id, optionError.message);
    return p;
}

void placeOutputs(int nlhs, mxArray* plhs[], const Result& r, int n) {
    host::OutputList outputs(nlhs, plhs);
    // Output 0 is placed even when nlhs is 0, since the host then shows it as ans. Without a point
    // x is 0-by-0.
    mxArray* x =
        outputs.place(0, mxCreateDoubleMatrix(r.hasPoint ? n : 0, r.hasPoint ? 1 : 0, mxREAL));
    if (r.hasPoint) std::copy(r.x.begin(), r.x.end(), mxGetPr(x));
    // Without a point fval in Result is 0, which would look like a true objective value, so the
    // user gets [] instead.
    if (nlhs > 1)
        outputs.place(
            1, r.hasPoint ? mxCreateDoubleScalar(r.fval) : mxCreateDoubleMatrix(0, 0, mxREAL));
    if (nlhs > 2) outputs.place(2, mxCreateDoubleScalar(r.exitflag));
    if (nlhs > 3) outputs.place(3, outputStruct(r));
}

void run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    // Checked before the search, so that a call that must fail does not run it first.
    if (nlhs > 4)
        fail("intlinprog:nargout",
             "intlinprog gives at most 4 outputs: x, fval, exitflag, output.");
    const Problem p = readProblem(argumentsOf(nrhs, prhs));

    HostConsole console;
    Result r;
    std::string error;
    if (!solve(p, console, host::interruptFlag(), r, error, flushConsole))
        fail("intlinprog:solverFailed", error);
    // The interrupt was answered: the user gets the best point instead of an error.
    if (r.interrupted) host::clearInterrupt();
    showOutcome(r, p.options, console);
    placeOutputs(nlhs, plhs, r, p.n);
}

}  // namespace
}  // namespace intlin

// The host finds this entry point by its name, hence the C linkage and the place outside the
// namespaces.
extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    intlin::run(nlhs, plhs, nrhs, prhs);
}

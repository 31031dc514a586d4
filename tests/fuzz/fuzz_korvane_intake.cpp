// korvane's entry through the test host with argument lists built from the fuzz input: random
// counts, classes, shapes, values (NaN, infinities, negative zero), sparse and empty arrays,
// structs with any fields. The solver run is replaced by a check of the assembled problem, so
// every input is tested at intake speed. Every call must end cleanly: nothing of the host's
// memory left held, no array leaked, no input written, no C++ exception escaping, every error
// with a korvane identifier, and a call that reaches the solver must hand it the inputs' own
// data, with no NaN and no infinite cost or coefficient.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "host/host_api.h"
#include "milp/constraint_matrix.h"
#include "milp/milp_problem.h"
#include "milp/solve_milp.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/testhost/test_host.h"

// Turns the fuzz bytes into one host call and supplies the solver that the call ends in.
// LLVMFuzzerTestOneInput draws the model's sizes, builds the inputs with Argument and runs
// mexFunction through testhost::call. When the intake accepts the inputs, control comes back into
// korvane::solveMilp below. The two ends share the global stage: the entry point resets it and
// fills in the result and the input pointers before the call, while solveMilp sets the called flag
// and compares the problem with those inputs. The entry point then judges the outcome from stage
// and the CallResult together.
extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

namespace {

using testhost::Array;

// What the stand-in solver is told and what it saw.
struct SolverStage {
    // Handed back by solveMilp as it stands; a nonzero value must turn the host call into an
    // error.
    int32_t result = 0;
    // Separates a refusal by the intake, which must be an error, from a call that got as far as
    // the solver.
    bool called = false;
    const mxArray* c = nullptr;  // inputs C and A, for comparing what reached the solver
    const mxArray* a = nullptr;
};
// The pointers in it are borrowed from the inputs of the current run, so they must be set again
// for each fuzz input before mexFunction is called.
SolverStage stage;

// One matrix or vector element. Once the fuzz bytes run out, FuzzedDataProvider returns the low
// end of a range, so the rest of an array is filled by case 0, with NaN.
double Pick(FuzzedDataProvider& in, size_t n) {
    static const double kFixed[] = {0.0,     -0.0,      1.0,          -1.0,         2.0,
                                    0.5,     2.9,       1.2,          -3.0,         1e300,
                                    -1e-300, 1.0000001, 4294967297.0, -2147483649.0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0:
            return nan;
        case 1:
            return inf;
        case 2:
            return -inf;
        case 3:
            // With n = 3 this gives 3, the last valid 1-based column, and the next case gives 4,
            // the first one past the end.
            return static_cast<double>(n);
        case 4:
            return static_cast<double>(n + 1);
        case 5:
            // This draw covers finite doubles only, which is why NaN and the infinities have cases
            // of their own.
            return in.ConsumeFloatingPoint<double>();
        case 6:
            return static_cast<double>(in.ConsumeIntegralInRange<int>(-3, 8));
        default:
            return kFixed[in.ConsumeIntegralInRange<size_t>(0, std::size(kFixed) - 1)];
    }
}

std::vector<double> Values(FuzzedDataProvider& in, size_t count, size_t n) {
    std::vector<double> v(count);
    for (double& x : v) x = Pick(in, n);
    return v;
}

// Double is picked for four of the five draws. The draw of 0 leads to the other classes, so
// exhausted input gives mxSINGLE_CLASS, the first in the table.
mxClassID NumericClass(FuzzedDataProvider& in) {
    static const mxClassID kClasses[] = {mxSINGLE_CLASS, mxINT8_CLASS,   mxUINT8_CLASS,
                                         mxINT16_CLASS,  mxUINT16_CLASS, mxINT32_CLASS,
                                         mxUINT32_CLASS, mxINT64_CLASS,  mxUINT64_CLASS};
    if (in.ConsumeIntegralInRange<int>(0, 4) != 0) return mxDOUBLE_CLASS;
    return kClasses[in.ConsumeIntegralInRange<size_t>(0, std::size(kClasses) - 1)];
}

// A numeric array of the given dimensions, mostly real double.
Array Numeric(FuzzedDataProvider& in, std::vector<mwSize> dims, size_t n) {
    // The product starts at 1 so that a single zero dimension makes it 0: dims {3, 0} need no
    // values, {2, 3} need six.
    size_t count = 1;
    for (mwSize d : dims) count *= static_cast<size_t>(d);
    const mxClassID cls = NumericClass(in);
    const std::vector<double> real = Values(in, count, n);
    // About one array in sixteen is complex; DoubleData returns null for those, so their values
    // are not compared in solveMilp.
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
        const std::vector<double> imag = Values(in, count, n);
        return testhost::numeric(cls, dims, real, &imag);
    }
    return testhost::numeric(cls, dims, real);
}

// Builds compressed columns in order: row indices ascend within a column, and jc gets the running
// entry count after each one. Entries in rows 0 and 2 of the first column and none in the second
// give jc = {0, 2, 2}. Pick can return zero, so explicitly stored zeros occur too.
Array Sparse(FuzzedDataProvider& in, size_t rows, size_t cols, size_t n) {
    std::vector<mwIndex> jc{0}, ir;
    std::vector<double> pr;
    for (size_t j = 0; j < cols; ++j) {
        for (size_t i = 0; i < rows; ++i) {
            if (in.ConsumeBool()) {
                ir.push_back(static_cast<mwIndex>(i));
                pr.push_back(Pick(in, n));
            }
        }
        jc.push_back(static_cast<mwIndex>(ir.size()));
    }
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
        const std::vector<double> pi = Values(in, pr.size(), n);
        return testhost::sparse(rows, cols, jc, ir, pr, &pi);
    }
    return testhost::sparse(rows, cols, jc, ir, pr);
}

// Each character is drawn on its own, and about one in twenty is replaced by a NUL or a character
// from kOther. The usual string must not be empty, since the index range ends at its length minus
// 1.
Array Letters(FuzzedDataProvider& in, size_t rows, size_t cols, const char* usual) {
    static const char kOther[] = "elgrcbiXZ 0\x01\xff";
    std::string text(rows * cols, 'L');
    const size_t usualCount = std::strlen(usual);
    for (char& ch : text) {
        // The 2 taken off sizeof kOther leaves out the string's terminator as well as turning a
        // length into a last index; NUL has its own branch.
        if (in.ConsumeIntegralInRange<int>(0, 19) == 0)
            ch = in.ConsumeBool() ? '\0'
                                  : kOther[in.ConsumeIntegralInRange<size_t>(0, sizeof kOther - 2)];
        else
            ch = usual[in.ConsumeIntegralInRange<size_t>(0, usualCount - 1)];
    }
    return testhost::charMatrix(rows, cols, text);
}

// Two or three dimensions of 0 to 4 keep an array to at most 64 elements while still giving empty
// and three-dimensional shapes.
std::vector<mwSize> AnyDims(FuzzedDataProvider& in) {
    std::vector<mwSize> dims(in.ConsumeIntegralInRange<size_t>(2, 3));
    for (mwSize& d : dims) d = in.ConsumeIntegralInRange<mwSize>(0, 4);
    return dims;
}

// Declared ahead because Options and Anything call each other; depth is what ends that recursion.
Array Anything(FuzzedDataProvider& in, size_t n, int depth);

// Builds a struct of up to three fields. About three quarters of the field values are numeric with
// 1 to 3 columns; the others come from Anything one level deeper.
Array Options(FuzzedDataProvider& in, size_t n, int depth) {
    static const char* const kNames[] = {"int", "double", "Int", "dbl", ""};
    std::vector<std::pair<std::string, Array>> fields;
    const size_t count = in.ConsumeIntegralInRange<size_t>(0, 3);
    for (size_t f = 0; f < count; ++f) {
        std::string name = kNames[in.ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)];
        if (name.empty()) name = "x";
        bool duplicate = false;
        for (const auto& field : fields) duplicate = duplicate || field.first == name;
        // Field names stay unique, the first one drawn winning, so the struct can have fewer
        // fields than count: "int", "int", "dbl" gives two. No value is drawn for the skipped
        // name.
        if (duplicate) continue;
        Array value = in.ConsumeIntegralInRange<int>(0, 3) != 0
                          ? Numeric(in,
                                    {in.ConsumeIntegralInRange<mwSize>(0, 4),
                                     in.ConsumeIntegralInRange<mwSize>(1, 3)},
                                    n)
                          : Anything(in, n, depth + 1);
        fields.emplace_back(std::move(name), std::move(value));
    }
    return testhost::structure(std::move(fields));
}

// Any kind of host value, of any shape.
Array Anything(FuzzedDataProvider& in, size_t n, int depth) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0:
            return testhost::empty();
        case 1: {
            // A third dimension, if drawn, is ignored here because character arrays are built as
            // plain matrices.
            const std::vector<mwSize> dims = AnyDims(in);
            return Letters(in, static_cast<size_t>(dims[0]), static_cast<size_t>(dims[1]),
                           "ELGRCBI");
        }
        case 2: {
            const std::vector<mwSize> dims = AnyDims(in);
            std::vector<bool> bits;
            size_t count = 1;
            for (mwSize d : dims) count *= static_cast<size_t>(d);
            for (size_t i = 0; i < count; ++i) bits.push_back(in.ConsumeBool());
            return testhost::logical(dims, bits);
        }
        case 3:
            return Sparse(in, in.ConsumeIntegralInRange<size_t>(0, 4),
                          in.ConsumeIntegralInRange<size_t>(0, 4), n);
        case 4:
            // Structs and cells pass depth + 1 to their contents, so starting from 0 they can open
            // at depths 0 and 1 only; at depth 2 a plain value ends the nesting.
            if (depth < 2) return Options(in, n, depth);
            return testhost::empty();
        case 5:
            if (depth < 2) {
                std::vector<Array> items;
                const size_t count = in.ConsumeIntegralInRange<size_t>(0, 2);
                for (size_t i = 0; i < count; ++i) items.push_back(Anything(in, n, depth + 1));
                return testhost::cell(std::move(items));
            }
            return testhost::scalar(1);
        default:
            return Numeric(in, AnyDims(in), n);
    }
}

// Input number i, mostly of the shape korvane asks for so that later inputs are reached.
Array Argument(FuzzedDataProvider& in, int i, size_t n, size_t m, size_t k) {
    // One input in ten or so may be anything at all. Exhausted fuzz data also lands here and then
    // in case 0 of Anything, so trailing inputs become empty arrays.
    if (in.ConsumeIntegralInRange<int>(0, 9) == 0) return Anything(in, n, 0);
    switch (i) {
        case 1:
            // The sense is a plain 1 or -1 seven times in eight, because solveMilp accepts no
            // other value and the later inputs matter only if this one passes.
            if (in.ConsumeIntegralInRange<int>(0, 7) == 0) return Numeric(in, {1, 1}, n);
            return testhost::scalar(in.ConsumeBool() ? 1.0 : -1.0);
        case 2:
        case 6:
        case 7:
            return Numeric(in, {static_cast<mwSize>(n), 1}, n);
        case 3:
            // The coefficients come in both storage forms, m by n, since solveMilp checks each
            // form against the packed columns in a different way.
            if (in.ConsumeBool()) return Sparse(in, m, n, n);
            return Numeric(in, {static_cast<mwSize>(m), static_cast<mwSize>(n)}, n);
        case 4:
        case 8:
            return Numeric(in, {static_cast<mwSize>(m), 1}, n);
        case 5:
            return Letters(in, m, 1, "ELGR");
        case 9:
            return Letters(in, n, 1, "CBI");
        case 10: {
            // Start columns are 1-based, so valid draws run from 1 to n; the occasional Pick adds
            // fractions, NaN and indices out of range. The count k matches the start values of
            // input 11.
            std::vector<double> columns(k);
            for (double& c : columns)
                c = in.ConsumeIntegralInRange<int>(0, 7) == 0
                        ? Pick(in, n)
                        : static_cast<double>(in.ConsumeIntegralInRange<size_t>(1, n));
            return testhost::column(columns);
        }
        case 11:
            return Numeric(in, {static_cast<mwSize>(k), 1}, n);
        case 12:
        case 13:
            return Numeric(in, {1, 1}, n);
        case 14:
            return Options(in, n, 0);
        // Reached for input 15, one more than the inputs that have a shape of their own above.
        default:
            return Anything(in, n, 0);
    }
}

// Dense double values of an input, when it has them in place.
const double* DoubleData(const mxArray* a) {
    // Null means that no direct comparison is possible: another class or a complex array has no
    // plain double data to compare byte for byte.
    return a != nullptr && mxIsDouble(a) && !mxIsComplex(a) ? mxGetPr(a) : nullptr;
}

}  // namespace

namespace korvane {

// Stands in for the solver run: reads and checks everything the intake and the packing
// assembled, writes every output, and reports what the fuzz input asked for.
int32_t solveMilp(const MilpProblem& p, TextSink&, const volatile int*) {
    stage.called = true;
    const int32_t n = p.ncols;
    const int32_t m = p.nrows;
    FUZZ_CHECK(n >= 1 && m >= 1 && (p.sense == 1 || p.sense == -1));
    FUZZ_CHECK(p.cost && p.rhs && p.lb && p.ub && p.rngval && p.rowsense && p.coltype);
    FUZZ_CHECK(p.matbeg && p.matcnt);
    double sum = 0;  // reading every value lets AddressSanitizer check every buffer's length
    int32_t position = 0;
    std::vector<double> dense(static_cast<size_t>(n) * static_cast<size_t>(m), 0.0);
    for (int32_t j = 0; j < n; ++j) {
        // Columns must be packed without gaps: each begins where the one before ended. Counts of
        // 2, 0 and 3 require starts of 0, 2 and 2.
        FUZZ_CHECK(p.matbeg[j] == position && p.matcnt[j] >= 0);
        // Starting below the first row lets one comparison reject negative, repeated and
        // descending row indices.
        int32_t previous = -1;
        for (int32_t e = p.matbeg[j]; e < p.matbeg[j] + p.matcnt[j]; ++e) {
            FUZZ_CHECK(p.matind[e] > previous && p.matind[e] < m);
            FUZZ_CHECK(std::isfinite(p.matval[e]));
            previous = p.matind[e];
            // Rebuilds the matrix column by column, in the host's own element order, so that a
            // dense input can be compared at the same index further down.
            dense[static_cast<size_t>(j) * m + p.matind[e]] = p.matval[e];
        }
        position += p.matcnt[j];
        sum += p.cost[j] + p.lb[j] + p.ub[j];
        FUZZ_CHECK(std::isfinite(p.cost[j]) && !std::isnan(p.lb[j]) && !std::isnan(p.ub[j]));
        // strchr also finds the terminating NUL of its string, so a NUL type would pass without
        // the second test.
        FUZZ_CHECK(std::strchr("CBI", p.coltype[j]) && p.coltype[j] != '\0');
    }
    // Both type strings must be terminated right after their last entry, at index n and index m.
    FUZZ_CHECK(p.coltype[n] == '\0' && p.rowsense[m] == '\0');
    for (int32_t i = 0; i < m; ++i) {
        sum += p.rhs[i] + p.rngval[i];
        FUZZ_CHECK(!std::isnan(p.rhs[i]) && !std::isnan(p.rngval[i]));
        FUZZ_CHECK(std::strchr("ELGR", p.rowsense[i]) && p.rowsense[i] != '\0');
    }
    // Start indices are needed only when nstart is above 0. Start values may be missing even then,
    // which is why they are tested for null in the loop.
    FUZZ_CHECK(p.nstart >= 0 && p.nstart <= n && (p.nstart == 0 || p.startind));
    for (int32_t s = 0; s < p.nstart; ++s) {
        FUZZ_CHECK(p.startind[s] >= 0 && p.startind[s] < n);
        if (p.startval) sum += p.startval[s];
        FUZZ_CHECK(!p.startval || !std::isnan(p.startval[s]));
    }
    for (int32_t s = 0; s < p.nintpar; ++s) sum += p.intpar_id[s] + p.intpar_val[s];
    for (int32_t s = 0; s < p.ndoublepar; ++s) sum += p.dblpar_id[s] + p.dblpar_val[s];
    FUZZ_CHECK(p.nintpar >= 0 && p.ndoublepar >= 0);
    FUZZ_CHECK(p.verbose == 0 || p.verbose == 1);
    FUZZ_CHECK(p.save == 0 || p.save == 1);
    (void)sum;

    // What reached the solver is the inputs' own data.
    if (const double* c = DoubleData(stage.c); c && !mxIsSparse(stage.c)) {
        // Comparing bytes rather than values keeps the sign of zero: -0.0 and 0.0 are equal as
        // numbers but differ here.
        FUZZ_CHECK(std::memcmp(c, p.cost, sizeof(double) * n) == 0);
    }
    if (const double* a = DoubleData(stage.a)) {
        if (mxIsSparse(stage.a)) {
            const mwIndex* jc = mxGetJc(stage.a);
            // Sparse input must arrive entry for entry, stored zeros included, so the totals have
            // to agree before the values are compared in order.
            FUZZ_CHECK(jc[n] == position);
            for (int32_t e = 0; e < position; ++e)
                FUZZ_CHECK(std::memcmp(&a[e], &p.matval[e], sizeof(double)) == 0);
        } else {
            for (size_t e = 0; e < dense.size(); ++e) {
                // An entry that the packing keeps must match bit for bit. One it drops must have
                // left the 0.0 that dense was filled with, so a lost or misplaced coefficient
                // shows up either way.
                const bool kept = orderedNonzero(a[e]);
                FUZZ_CHECK(kept ? std::memcmp(&a[e], &dense[e], sizeof(double)) == 0
                                : dense[e] == 0.0);
            }
        }
    }

    // Each output gets values that the entry point can recognize: x starts at 0.5, the slacks at
    // 0, and the three scalars are 7, 8 and 9, so swapped outputs are noticed.
    for (int32_t j = 0; j < n; ++j) p.out_x[j] = j + 0.5;
    for (int32_t i = 0; i < m; ++i) p.out_slack[i] = -i;
    *p.out_objval = 7;
    *p.out_iter = 8;
    *p.out_status = 9;
    return stage.result;
}

}  // namespace korvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const size_t n = in.ConsumeIntegralInRange<size_t>(1, 5);
    const size_t m = in.ConsumeIntegralInRange<size_t>(1, 5);
    const size_t k = in.ConsumeIntegralInRange<size_t>(0, n);
    const int nlhs = in.ConsumeIntegralInRange<int>(0, 6);
    const int nrhs = in.ConsumeIntegralInRange<int>(0, 15);
    // Clears what the previous fuzz input left behind; a stale called flag or pointer would
    // otherwise be judged against this call.
    stage = SolverStage();
    // About a quarter of the runs have the solver report failure, so the error path after a
    // successful intake is covered too.
    stage.result = in.ConsumeIntegralInRange<int>(0, 3) == 0 ? 1 : 0;

    std::vector<Array> inputs;
    for (int i = 1; i <= nrhs; ++i) inputs.push_back(Argument(in, i, n, m, k));
    // Taken only after the vector is complete. Argument numbers start at 1 and the vector at 0, so
    // argument 2, C, is inputs[1] and A is inputs[2].
    if (nrhs >= 2) stage.c = inputs[1].get();
    if (nrhs >= 3) stage.a = inputs[2].get();

    const testhost::CallResult r = testhost::call(mexFunction, nlhs, inputs);

    FUZZ_CHECK(r.clean());
    // rfind with position 0 is a prefix test: it can match only at the start of the text.
    FUZZ_CHECK(r.error.rfind("unexpected", 0) != 0);
    FUZZ_CHECK(!r.ended_by_error || r.error_id.rfind("korvane:", 0) == 0);
    // As in the host, a call that asks for no outputs still has one slot, so nlhs of 0 and 1 both
    // give one.
    FUZZ_CHECK(r.outputs.size() == static_cast<size_t>(nlhs < 1 ? 1 : nlhs));
    if (nrhs < 4) FUZZ_CHECK(r.error == "at least 4 input arguments required");
    if (stage.called) {
        FUZZ_CHECK(r.ended_by_error == (stage.result != 0));
        if (r.ended_by_error) FUZZ_CHECK(r.error == "There were errors.");
    } else {
        FUZZ_CHECK(r.ended_by_error);
    }
    if (!r.ended_by_error) {
        // The order is x, objective, iterations, status, slack. A successful call has at least
        // four inputs by the checks above, so both lookups are in range. The lengths come from the
        // inputs themselves, which need not have the drawn n and m.
        const size_t expectedRows[] = {mxGetM(inputs[1].get()), 1, 1, 1, mxGetM(inputs[2].get())};
        const double expectedFirst[] = {0.5, 7, 8, 9, 0};
        for (size_t o = 0; o < r.outputs.size() && o < 5; ++o) {
            const mxArray* out = r.outputs[o].get();
            FUZZ_CHECK(out != nullptr && mxIsDouble(out) && !mxIsComplex(out));
            FUZZ_CHECK(mxGetM(out) == expectedRows[o] && mxGetN(out) == 1);
            FUZZ_CHECK(mxGetPr(out)[0] == expectedFirst[o]);
        }
    }
    return 0;
}

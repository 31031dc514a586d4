// korvane's entry point on the in-process host: argument faults, warnings and their
// identifiers, outputs, defaults as the listing shows them, and what each call leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "cpx/fault_injection.h"
#include "tests/testhost/test_host.h"

// Declared by hand with C linkage, since this is the entry point a MEX host looks up by name. The
// counts go with the two arrays: nlhs outputs to fill and nrhs inputs that are read only.
extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

namespace {

using namespace testhost;
using Inputs = std::vector<Array>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// Compared in full with the warning the call gives and used as a key in identifiers(), so a change
// to the wording must be made here too.
const char* const kOmitVartype = "Omitting VARTYPE you are assuming all variables are continuous";

// min -x1 - x2  s.t.  x1 + x2 <= 4,  x1 - x2 <= 1: optimum -4. Inputs 5 to 14 are "absent"
// ([]) except VARTYPE, so that only the case's own change shows.
Inputs baseInputs(size_t count) {
    // The order is PTYPE, C, A, B, CTYPE, LB, UB, RANGEVAR, VARTYPE, X0I, X0, VERBOSE, SAVE,
    // OPTIONS, so in[k] is input k + 1. Matrices are filled column by column. A count below 9 cuts
    // VARTYPE off, and a call that gets through the checks then warns about it.
    Inputs in = args(scalar(1), column({-1, -1}), matrix(2, 2, {1, 1, 1, -1}), column({4, 1}),
                     empty(), empty(), empty(), empty(), charColumn("CC"), empty(), empty(),
                     empty(), empty(), empty());
    while (in.size() < count) in.push_back(empty());
    // Cuts the list or keeps the padding: 4 leaves PTYPE to B, 15 has one [] beyond OPTIONS.
    in.resize(count);
    return in;
}

struct Case {
    const char* name;
    // Number of inputs passed. It must be larger than the highest index that change writes to,
    // since the list is cut to this length first.
    size_t nin;
    std::function<void(Inputs&)> change;
    std::string error;                  // "" for a call that succeeds
    std::vector<std::string> warnings;  // in order
    // Last and defaulted, so only the cases about output counts have to name it.
    int nlhs = 1;
};

// The first fault ends the call, and a case with an error lists no warnings: the one about VARTYPE
// would come only after the faulty input had passed. Cases that should succeed without that
// warning pass at least 9 inputs, which keeps VARTYPE in. The table looks at errors, warnings and
// clean-up, not at the solution, so a problem may be infeasible or unbounded and its case still
// count as a success.
std::vector<Case> cases() {
    // The 3 comes from A's own rows and the 2 from the rows of C, so a case that uses this text
    // needs an A of three rows.
    const std::string shapeA = "A must be a real valued 3 by 2 matrix.";
    const std::string optInt = "OPTIONS.int must be a matrix of size nintpar x 2.";
    const std::string outOfBounds = "X0I contains an index out of bounds.";
    auto none = [](Inputs&) {};
    return {
        // Counts
        {"3 inputs", 3, none, "at least 4 input arguments required", {}},
        {"3 inputs, 7 outputs", 3, none, "at least 4 input arguments required", {}, 7},
        {"4 inputs, 6 outputs", 4, none, "Too many output arguments.", {}, 6},
        {"4 inputs, 5 outputs", 4, none, "", {kOmitVartype}, 5},
        {"4 inputs, 0 outputs", 4, none, "", {kOmitVartype}, 0},
        // PTYPE
        {"PTYPE 2", 4, [](Inputs& in) { in[0] = scalar(2); }, "PTYPE must be either 1 or -1.", {}},
        {"PTYPE 0", 4, [](Inputs& in) { in[0] = scalar(0); }, "PTYPE must be either 1 or -1.", {}},
        {"PTYPE near 1",
         4,
         [](Inputs& in) { in[0] = scalar(1.0000001); },
         "PTYPE must be either 1 or -1.",
         {}},
        {"PTYPE NaN",
         4,
         [](Inputs& in) { in[0] = scalar(kNaN); },
         "PTYPE must be either 1 or -1.",
         {}},
        {"PTYPE [1 1]",
         4,
         [](Inputs& in) {
             in[0] = row({1, 1});
         },
         "PTYPE must be either 1 or -1.",
         {}},
        {"PTYPE complex",
         4,
         [](Inputs& in) { in[0] = complexColumn({1}, {0}); },
         "PTYPE must be either 1 or -1.",
         {}},
        {"PTYPE char",
         4,
         [](Inputs& in) { in[0] = charRow("1"); },
         "PTYPE must be either 1 or -1.",
         {}},
        {"PTYPE int32 -1",
         9,
         [](Inputs& in) {
             // An integer class is accepted for PTYPE as long as the value is 1 or -1, unlike the
             // char in the case before.
             in[0] = numeric(mxINT32_CLASS, {1, 1}, {-1});
         },
         "",
         {}},
        // C
        {"C row",
         4,
         [](Inputs& in) {
             // One row of three, where a single column is wanted. The number of variables is read
             // from C itself, so the message can name no size.
             in[1] = row({1, 1, 1});
         },
         "C must be a real valued column vector.",
         {}},
        {"C empty",
         4,
         [](Inputs& in) { in[1] = empty(); },
         "C must be a real valued column vector.",
         {}},
        {"C complex",
         4,
         [](Inputs& in) {
             // Only one imaginary part differs from zero here; the PTYPE case shows that a complex
             // input is refused even when its imaginary part is 0.
             in[1] = complexColumn({1, 1}, {0, 1});
         },
         "C must be a real valued column vector.",
         {}},
        {"C 3-d",
         4,
         [](Inputs& in) {
             in[1] = numeric(mxDOUBLE_CLASS, {2, 1, 2}, {1, 1, 1, 1});
         },
         "C must be a real valued column vector.",
         {}},
        {"C logical",
         4,
         [](Inputs& in) {
             in[1] = logical({2, 1}, {true, false});
         },
         "C must be a real valued column vector.",
         {}},
        {"C more rows than 32 bits count",
         4,
         [](Inputs& in) {
             // 2^31 rows are one more than int32_t can count. A sparse column with no entries
             // reaches that size without the memory a full one would need.
             in[1] = sparse(size_t{1} << 31, 1, {0, 0}, {}, {});
         },
         "C has more than 2147483647 rows.",
         {}},
        // A
        {"A []",
         4,
         [](Inputs& in) { in[2] = empty(); },
         "\n\n CPLEX requires non-empty constraints!",
         {}},
        {"A '' (char)",
         4,
         [](Inputs& in) { in[2] = charRow(""); },
         "\n\n CPLEX requires non-empty constraints!",
         {}},
        {"A 0x2",
         4,
         [](Inputs& in) { in[2] = matrix(0, 2); },
         "\n\n CPLEX requires non-empty constraints!",
         {}},
        {"A 3x3 for n 2", 4, [](Inputs& in) { in[2] = matrix(3, 3); }, shapeA, {}},
        {"A 3x1x2",
         4,
         [](Inputs& in) {
             // mxGetM gives 3 and mxGetN the product 1 * 2 = 2, so by those two numbers this
             // passes for 3 by 2. Only the number of dimensions tells it apart.
             in[2] = numeric(mxDOUBLE_CLASS, {3, 1, 2}, {1, 2, 3, 4, 5, 6});
         },
         shapeA,
         {}},
        {"A char 3x2", 4, [](Inputs& in) { in[2] = charMatrix(3, 2, "abcdef"); }, shapeA, {}},
        {"A complex",
         4,
         [](Inputs& in) {
             const std::vector<double> im(6, 1.0);
             in[2] = numeric(mxDOUBLE_CLASS, {3, 2}, {1, 2, 3, 4, 5, 6}, &im);
         },
         shapeA,
         {}},
        {"A more rows than 32 bits count",
         4,
         [](Inputs& in) {
             // Two empty columns match the two rows of C, which leaves the row count of A as the
             // only fault.
             in[2] = sparse(size_t{1} << 31, 2, {0, 0, 0}, {}, {});
         },
         "A has more than 2147483647 rows.",
         {}},
        {"A int8",
         9,
         [](Inputs& in) {
             in[2] = numeric(mxINT8_CLASS, {2, 2}, {1, 1, 1, -1});
         },
         "",
         {}},
        {"A sparse",
         9,
         [](Inputs& in) {
             in[2] = sparseFromDense(2, 2, {1, 1, 1, -1});
         },
         "",
         {}},
        // B
        {"B row",
         4,
         [](Inputs& in) {
             in[3] = row({4, 1});
         },
         "B must be a real valued 2 by 1 column vector.",
         {}},
        {"B 3x1",
         4,
         [](Inputs& in) {
             in[3] = column({4, 1, 0});
         },
         "B must be a real valued 2 by 1 column vector.",
         {}},
        // CTYPE
        {"CTYPE row",
         5,
         [](Inputs& in) { in[4] = charRow("LL"); },
         "CTYPE must be a char valued 2 by 1 column vector.",
         {}},
        {"CTYPE numeric",
         5,
         [](Inputs& in) {
             in[4] = column({1, 1});
         },
         "CTYPE must be a char valued 2 by 1 column vector.",
         {}},
        {"CTYPE lower case",
         5,
         [](Inputs& in) { in[4] = charColumn("lL"); },
         "CTYPE must contain only E,L,G,R",
         {}},
        {"CTYPE NUL letter",
         5,
         [](Inputs& in) { in[4] = charColumn(std::string("L\0", 2)); },
         "CTYPE must contain only E,L,G,R",
         {}},
        {"CTYPE R, RANGEVAR not given",
         5,
         [](Inputs& in) { in[4] = charColumn("LR"); },
         "At least one constraint is of the range type\n you must specify RANGEVAR.",
         {}},
        {"CTYPE R, RANGEVAR []",
         8,
         [](Inputs& in) { in[4] = charColumn("LR"); },
         "At least one constraint is of the range type\n you must specify RANGEVAR.",
         {}},
        {"CTYPE [] is absent", 9, [](Inputs& in) { in[4] = charRow(""); }, "", {}},
        {"CTYPE R with RANGEVAR",
         9,
         [](Inputs& in) {
             // A negative range is accepted. RANGEVAR has an entry for every row, so the 0 stands
             // beside the E row.
             in[4] = charColumn("RE");
             in[7] = column({-1, 0});
         },
         "",
         {}},
        // Bounds and ranges
        {"LB row",
         6,
         [](Inputs& in) {
             // A has as many rows as columns in these cases, so the 2 in the messages does not
             // show which of the two sizes a check used. A change to those sizes has to be tested
             // with an A that is not square.
             in[5] = row({0, 0});
         },
         "LB must be a real valued 2 by 1 column vector.",
         {}},
        {"UB 3x1",
         7,
         [](Inputs& in) {
             in[6] = column({1, 1, 1});
         },
         "UB must be a real valued 2 by 1 column vector.",
         {}},
        {"UB char",
         7,
         [](Inputs& in) { in[6] = charColumn("ab"); },
         "UB must be a real valued 2 by 1 column vector.",
         {}},
        {"RANGEVAR row",
         8,
         [](Inputs& in) {
             // CTYPE is [] in this case, so no row is given as R, and yet the shape of RANGEVAR is
             // checked.
             in[7] = row({1, 1});
         },
         "RANGEVAR must be a real valued 2 by 1 column vector.",
         {}},
        {"RANGEVAR without R rows",
         9,
         [](Inputs& in) {
             // With no R row, a RANGEVAR of the right shape is accepted without a warning.
             in[7] = column({1, 1});
         },
         "",
         {}},
        {"LB single, UB sparse",
         9,
         [](Inputs& in) {
             in[5] = numeric(mxSINGLE_CLASS, {2, 1}, {0, 0});
             in[6] = sparseFromDense(2, 1, {3, 0});
         },
         "",
         {}},
        // VARTYPE
        {"VARTYPE row",
         9,
         [](Inputs& in) { in[8] = charRow("CC"); },
         "VARTYPE must be a char valued 2 by 1 column vector.",
         {}},
        {"VARTYPE letter",
         9,
         [](Inputs& in) { in[8] = charColumn("CX"); },
         "VARTYPE must contain only C,B,I",
         {}},
        {"VARTYPE lower case",
         9,
         [](Inputs& in) { in[8] = charColumn("cC"); },
         "VARTYPE must contain only C,B,I",
         {}},
        {"VARTYPE [] warns", 9, [](Inputs& in) { in[8] = empty(); }, "", {kOmitVartype}},
        {"VARTYPE B and I", 9, [](Inputs& in) { in[8] = charColumn("BI"); }, "", {}},
        // X0I and X0
        {"X0I n+1 rows",
         10,
         [](Inputs& in) {
             // All three indices are in range, but there are more of them than the two variables,
             // so the shape message is the one expected.
             in[9] = column({1, 2, 1});
         },
         "X0I must be a real valued column vector.",
         {}},
        {"X0I row",
         10,
         [](Inputs& in) {
             in[9] = row({1, 2});
         },
         "X0I must be a real valued column vector.",
         {}},
        {"X0I 0", 10, [](Inputs& in) { in[9] = column({0}); }, outOfBounds, {}},
        {"X0I 0.5", 10, [](Inputs& in) { in[9] = column({0.5}); }, outOfBounds, {}},
        {"X0I -1",
         10,
         [](Inputs& in) {
             // The first index is valid, so the check has to go on to the second. The cases around
             // it mark the limits for two variables: 0.5 lies below 1 and is out, while 2.9
             // further down is in, since it is cut to 2.
             in[9] = column({1, -1});
         },
         outOfBounds,
         {}},
        {"X0I n+1", 10, [](Inputs& in) { in[9] = column({3}); }, outOfBounds, {}},
        {"X0I NaN", 10, [](Inputs& in) { in[9] = column({kNaN}); }, outOfBounds, {}},
        {"X0I Inf", 10, [](Inputs& in) { in[9] = column({kInf}); }, outOfBounds, {}},
        {"X0 without X0I",
         11,
         [](Inputs& in) { in[10] = column({1}); },
         "X0 must be a real valued 0 by 1 column vector.",
         {}},
        {"X0 shorter than X0I",
         11,
         [](Inputs& in) {
             // X0 has to match X0I row for row: two indices against one value fail. Without X0I
             // the wanted length is 0, as the case before this one shows.
             in[9] = column({1, 2});
             in[10] = column({0});
         },
         "X0 must be a real valued 2 by 1 column vector.",
         {}},
        {"X0I without X0 warns",
         10,
         [](Inputs& in) { in[9] = column({2.9}); },
         "",
         {"X0I were specified but X0 is not specified."}},
        {"X0I int32 with X0",
         11,
         [](Inputs& in) {
             in[9] = numeric(mxINT32_CLASS, {2, 1}, {2, 1});
             in[10] = column({1, 2});
         },
         "",
         {}},
        // Flags
        {"VERBOSE [1 1]",
         12,
         [](Inputs& in) {
             in[11] = row({1, 1});
         },
         "VERBOSE must be a real valued scalar.",
         {}},
        {"SAVE [1 1]",
         13,
         [](Inputs& in) {
             in[12] = row({1, 1});
         },
         "SAVE must be a real valued scalar.",
         {}},
        {"SAVE complex",
         13,
         [](Inputs& in) { in[12] = complexColumn({0}, {1}); },
         "SAVE must be a real valued scalar.",
         {}},
        {"SAVE NaN is off", 13, [](Inputs& in) { in[12] = scalar(kNaN); }, "", {}},
        // OPTIONS
        {"OPTIONS number ignored", 14, [](Inputs& in) { in[13] = scalar(3); }, "", {}},
        {"OPTIONS cell ignored", 14, [](Inputs& in) { in[13] = cell(args(scalar(1))); }, "", {}},
        {"OPTIONS.int 3 columns",
         14,
         [](Inputs& in) {
             // One row per parameter and two columns are wanted; three columns in a matrix that
             // has rows are a fault.
             in[13] = structure(fields("int", matrix(1, 3, {1, 2, 3})));
         },
         optInt,
         {}},
        {"OPTIONS.int char",
         14,
         [](Inputs& in) { in[13] = structure(fields("int", charMatrix(1, 2, "ab"))); },
         optInt,
         {}},
        {"OPTIONS.int complex",
         14,
         [](Inputs& in) {
             const std::vector<double> im = {0, 1};
             in[13] = structure(fields("int", numeric(mxDOUBLE_CLASS, {1, 2}, {1, 2}, &im)));
         },
         optInt,
         {}},
        {"OPTIONS.int 0 rows ignored",
         14,
         [](Inputs& in) { in[13] = structure(fields("int", matrix(0, 3))); },
         "",
         {}},
        {"OPTIONS.int 3-d ignored",
         14,
         [](Inputs& in) {
             // A third dimension makes the field ignored, not refused, even though 3 columns in a
             // plain matrix with one row are an error.
             in[13] =
                 structure(fields("int", numeric(mxDOUBLE_CLASS, {1, 3, 2}, {1, 2, 3, 4, 5, 6})));
         },
         "",
         {}},
        {"OPTIONS.double 1 column",
         14,
         [](Inputs& in) {
             // The int field has no rows and is passed over, so the call goes on to check double,
             // a 2 by 1 column where two columns are wanted.
             in[13] = structure(fields("int", matrix(0, 2), "double", column({1, 2})));
         },
         "OPTIONS.double must be a matrix of size ndoublepar x 2.",
         {}},
        {"OPTIONS other fields only",
         14,
         [](Inputs& in) { in[13] = structure(fields("other", scalar(1))); },
         "",
         {}},
        // More than 14 inputs: warned, never looked at.
        {"15 inputs",
         15,
         [](Inputs& in) { in[14] = cell(args(scalar(1))); },
         "",
         {"Extra parameters ignored."}},
        {"15 inputs, fault in 14",
         15,
         [](Inputs& in) { in[13] = structure(fields("int", matrix(1, 3))); },
         optInt,
         {}},
        // NaN anywhere and infinities in C and A are refused, named by their 1-based position.
        {"C NaN",
         4,
         [](Inputs& in) {
             // Positions in these messages count from 1, so the element at index 1 is named C(2).
             in[1] = column({-1, kNaN});
         },
         "C(2) is NaN.",
         {}},
        {"C Inf",
         4,
         [](Inputs& in) {
             in[1] = column({kInf, -1});
         },
         "C(1) is Inf.",
         {}},
        {"C -Inf",
         4,
         [](Inputs& in) {
             in[1] = column({-1, -kInf});
         },
         "C(2) is -Inf.",
         {}},
        {"C single NaN",
         4,
         [](Inputs& in) {
             // The list is given in double and stored as single, where a NaN stays a NaN, so the
             // class must not hide the fault.
             in[1] = numeric(mxSINGLE_CLASS, {2, 1}, {kNaN, 1});
         },
         "C(1) is NaN.",
         {}},
        {"C sparse NaN",
         4,
         [](Inputs& in) {
             // The only stored value sits in storage slot 0 but has row index 1. The message must
             // name row 2, so the position has to come from the row indices, not from the slot.
             in[1] = sparse(2, 1, {0, 1}, {1}, {kNaN});
         },
         "C(2) is NaN.",
         {}},
        {"A NaN",
         4,
         [](Inputs& in) {
             // Values lie column by column: index 1 of a matrix with 2 rows is row 2 of column 1.
             in[2] = matrix(2, 2, {1, kNaN, 1, -1});
         },
         "A(2,1) is NaN.",
         {}},
        {"A Inf and NaN: the first in storage order",
         4,
         [](Inputs& in) {
             // Index 2 gives row 2 % 2 + 1 = 1 and column 2 / 2 + 1 = 2. The Inf at index 3 goes
             // unreported, as the first fault ends the call.
             in[2] = matrix(2, 2, {1, 1, kNaN, kInf});
         },
         "A(1,2) is NaN.",
         {}},
        {"A -Inf",
         4,
         [](Inputs& in) {
             in[2] = matrix(2, 2, {1, 1, 1, -kInf});
         },
         "A(2,2) is -Inf.",
         {}},
        {"A single Inf",
         4,
         [](Inputs& in) {
             in[2] = numeric(mxSINGLE_CLASS, {2, 2}, {1, 1, kInf, -1});
         },
         "A(1,2) is Inf.",
         {}},
        {"A sparse NaN",
         4,
         [](Inputs& in) {
             // Column starts 0, 1, 3 put stored entries 1 and 2 in the second column. The NaN is
             // entry 2 with row index 1, hence A(2,2).
             in[2] = sparse(2, 2, {0, 1, 3}, {0, 0, 1}, {1, 1, kNaN});
         },
         "A(2,2) is NaN.",
         {}},
        {"A sparse Inf",
         4,
         [](Inputs& in) {
             in[2] = sparse(2, 2, {0, 1, 2}, {1, 0}, {kInf, 1});
         },
         "A(2,1) is Inf.",
         {}},
        {"A NaN in the wrong shape",
         4,
         [](Inputs& in) { in[2] = matrix(3, 3, std::vector<double>(9, kNaN)); },
         shapeA,
         {}},
        {"C and A NaN: C first",
         4,
         [](Inputs& in) {
             in[1] = column({kNaN, 1});
             in[2] = matrix(2, 2, {kNaN, 1, 1, 1});
         },
         "C(1) is NaN.",
         {}},
        {"A NaN, B wrong shape: A first",
         4,
         [](Inputs& in) {
             // The values of A have to be scanned before the shape of B is checked; two separate
             // passes, shapes first and values after, would report B here.
             in[2] = matrix(2, 2, {1, 1, 1, kNaN});
             in[3] = row({1, 1});
         },
         "A(2,2) is NaN.",
         {}},
        {"B NaN",
         4,
         [](Inputs& in) {
             in[3] = column({4, kNaN});
         },
         "B(2) is NaN.",
         {}},
        {"B infinite",
         9,
         [](Inputs& in) {
             // Unlike C and A, the right-hand side may be infinite, with either sign; NaN is still
             // refused.
             in[3] = column({kInf, -kInf});
         },
         "",
         {}},
        {"LB NaN",
         6,
         [](Inputs& in) {
             in[5] = column({kNaN, 0});
         },
         "LB(1) is NaN.",
         {}},
        {"LB NaN before a UB fault",
         7,
         [](Inputs& in) {
             // LB is checked for shape and values before UB is looked at, so the row in UB goes
             // unreported.
             in[5] = column({0, kNaN});
             in[6] = row({1, 1});
         },
         "LB(2) is NaN.",
         {}},
        {"UB NaN",
         7,
         [](Inputs& in) {
             in[6] = column({1, kNaN});
         },
         "UB(2) is NaN.",
         {}},
        {"bounds infinite",
         9,
         [](Inputs& in) {
             // Infinite bounds are legal and mean no bound on that side.
             in[5] = column({-kInf, 0});
             in[6] = column({kInf, kInf});
         },
         "",
         {}},
        {"RANGEVAR NaN",
         8,
         [](Inputs& in) {
             // No row is given as R here, yet the values are scanned for NaN all the same.
             in[7] = column({0, kNaN});
         },
         "RANGEVAR(2) is NaN.",
         {}},
        {"RANGEVAR infinite",
         9,
         [](Inputs& in) {
             // Both rows are ranges, so both infinite values belong to a range row; neither is an
             // error.
             in[4] = charColumn("RR");
             in[7] = column({-kInf, kInf});
         },
         "",
         {}},
        {"X0 NaN",
         11,
         [](Inputs& in) {
             // The position counts within X0, not among the variables: the NaN is the start value
             // of x1, yet it is named X0(2).
             in[9] = column({2, 1});
             in[10] = column({0, kNaN});
         },
         "X0(2) is NaN.",
         {}},
    };
}

// Every message of the table and its identifier: korvane:<INPUT> for a fault of that input.
const std::map<std::string, std::string>& identifiers() {
    // Built once, on the first call, and returned by reference. Errors are filed under the input
    // at fault, so a range row without ranges goes under RANGEVAR, not CTYPE; warnings have names
    // of their own. A message added to the table needs an entry here as well.
    static const std::map<std::string, std::string> ids = {
        {"at least 4 input arguments required", "korvane:nargin"},
        {"Too many output arguments.", "korvane:nargout"},
        {"PTYPE must be either 1 or -1.", "korvane:PTYPE"},
        {"C must be a real valued column vector.", "korvane:C"},
        {"C has more than 2147483647 rows.", "korvane:C"},
        {"C(1) is NaN.", "korvane:C"},
        {"C(2) is NaN.", "korvane:C"},
        {"C(1) is Inf.", "korvane:C"},
        {"C(2) is -Inf.", "korvane:C"},
        {"\n\n CPLEX requires non-empty constraints!", "korvane:A"},
        {"A must be a real valued 3 by 2 matrix.", "korvane:A"},
        {"A has more than 2147483647 rows.", "korvane:A"},
        {"A(2,1) is NaN.", "korvane:A"},
        {"A(1,2) is NaN.", "korvane:A"},
        {"A(2,2) is NaN.", "korvane:A"},
        {"A(2,2) is -Inf.", "korvane:A"},
        {"A(1,2) is Inf.", "korvane:A"},
        {"A(2,1) is Inf.", "korvane:A"},
        {"B must be a real valued 2 by 1 column vector.", "korvane:B"},
        {"B(2) is NaN.", "korvane:B"},
        {"CTYPE must be a char valued 2 by 1 column vector.", "korvane:CTYPE"},
        {"CTYPE must contain only E,L,G,R", "korvane:CTYPE"},
        {"At least one constraint is of the range type\n you must specify RANGEVAR.",
         "korvane:RANGEVAR"},
        {"LB must be a real valued 2 by 1 column vector.", "korvane:LB"},
        {"LB(1) is NaN.", "korvane:LB"},
        {"LB(2) is NaN.", "korvane:LB"},
        {"UB must be a real valued 2 by 1 column vector.", "korvane:UB"},
        {"UB(2) is NaN.", "korvane:UB"},
        {"RANGEVAR must be a real valued 2 by 1 column vector.", "korvane:RANGEVAR"},
        {"RANGEVAR(2) is NaN.", "korvane:RANGEVAR"},
        {"VARTYPE must be a char valued 2 by 1 column vector.", "korvane:VARTYPE"},
        {"VARTYPE must contain only C,B,I", "korvane:VARTYPE"},
        {"X0I must be a real valued column vector.", "korvane:X0I"},
        {"X0I contains an index out of bounds.", "korvane:X0I"},
        {"X0 must be a real valued 0 by 1 column vector.", "korvane:X0"},
        {"X0 must be a real valued 2 by 1 column vector.", "korvane:X0"},
        {"X0(2) is NaN.", "korvane:X0"},
        {"VERBOSE must be a real valued scalar.", "korvane:VERBOSE"},
        {"SAVE must be a real valued scalar.", "korvane:SAVE"},
        {"OPTIONS.int must be a matrix of size nintpar x 2.", "korvane:OPTIONS"},
        {"OPTIONS.double must be a matrix of size ndoublepar x 2.", "korvane:OPTIONS"},
        {kOmitVartype, "korvane:noVartype"},
        {"X0I were specified but X0 is not specified.", "korvane:noX0"},
        {"Extra parameters ignored.", "korvane:extraArgs"},
    };
    return ids;
}

std::string identifierOf(const std::string& message) {
    const auto it = identifiers().find(message);
    // The fallback text is no valid identifier, so a missing entry fails the comparison and says
    // why.
    return it == identifiers().end() ? "(no identifier listed for this message)" : it->second;
}

TEST(KorvaneIntake, ArgumentTable) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Inputs in = baseInputs(c.nin);
        // The change runs after the list is cut, on arrays built afresh for this case, so no case
        // sees the changes of another.
        c.change(in);
        CallResult r = call(mexFunction, c.nlhs, in);
        if (c.error.empty()) {
            EXPECT_FALSE(r.ended_by_error) << r.error << "\n" << r.console();
        } else {
            EXPECT_EQ(r.error, c.error);
            EXPECT_EQ(r.error_id, identifierOf(c.error));
            // An argument fault comes before any output exists.
            for (const Array& out : r.outputs) EXPECT_EQ(out, nullptr);
        }
        // Compared for failing calls too, where the expected list is empty: the error has to come
        // before any warning.
        EXPECT_EQ(r.warnings(), c.warnings);
        std::vector<std::string> warningIds;
        for (const std::string& w : c.warnings) warningIds.push_back(identifierOf(w));
        EXPECT_EQ(r.warning_ids(), warningIds);
        // Errors included: nothing kept, nothing freed twice or foreign, inputs untouched.
        EXPECT_TRUE(r.clean()) << "held " << r.held_at_end << " double " << r.double_frees
                               << " foreign " << r.foreign_frees << " leaked " << r.arrays_leaked;
        // Blocks taken and blocks freed must balance for failing calls as well.
        EXPECT_EQ(r.frees, r.callocs);
    }
}

TEST(KorvaneIntake, EmptyAPrintsNotesBeforeItsError) {
    Inputs in = baseInputs(4);
    in[2] = empty();
    CallResult r = call(mexFunction, 1, in);
    // ASSERT stops here on a wrong count, since back() needs a list that is not empty. The error
    // has to be the last of the three events.
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.console(),
              "\n Note: If you are trying to solve an unconstrained problem one remedy is"
              "\n to artificially introduce some BIG constraints that will never be active.");
    EXPECT_EQ(r.events.back().kind, EventKind::Error);
}

TEST(KorvaneIntake, OutputsAndSolution) {
    // A call with 0 outputs still yields one array, as a MEX function may fill the first output
    // when none is asked for.
    for (int nlhs : {0, 1, 2, 5}) {
        SCOPED_TRACE(nlhs);
        CallResult r = call(mexFunction, nlhs, baseInputs(9));
        ASSERT_FALSE(r.ended_by_error) << r.error;
        ASSERT_EQ(r.outputs.size(), static_cast<size_t>(nlhs < 1 ? 1 : nlhs));
        // All five exist on every call; those beyond the list were destroyed by the call.
        EXPECT_EQ(r.arrays_created, 5u);
        // Five less those kept: 4 destroyed for 0 or 1 outputs, 3 for 2 and none for 5.
        EXPECT_EQ(r.arrays_destroyed, 5u - r.outputs.size());
        const std::vector<std::pair<size_t, size_t>> sizes = {
            {2, 1}, {1, 1}, {1, 1}, {1, 1}, {2, 1}};
        for (size_t i = 0; i < r.outputs.size(); ++i) {
            EXPECT_EQ(mxGetM(r.outputs[i].get()), sizes[i].first);
            EXPECT_EQ(mxGetN(r.outputs[i].get()), sizes[i].second);
        }
        const std::vector<double> x = values(r.outputs[0].get());
        // Every point on x1 + x2 = 4 with x1 - x2 <= 1 is optimal, so the sum is checked, not the
        // single values.
        EXPECT_NEAR(x[0] + x[1], 4.0, 1e-9);
        if (nlhs >= 2) {
            EXPECT_NEAR(values(r.outputs[1].get())[0], -4.0, 1e-9);
        }
        EXPECT_TRUE(r.clean());
    }
}

TEST(KorvaneIntake, ListingShowsDefaultsAndStartColumns) {
    // VERBOSE on, CTYPE/LB/UB/RANGEVAR absent, X0I 2.9 and 1.2 become columns 2 and 1.
    Inputs in = baseInputs(12);
    in[8] = empty();
    in[9] = column({2.9, 1.2});
    in[10] = column({5, 7});
    in[11] = scalar(-3);
    CallResult r = call(mexFunction, 1, in);
    ASSERT_FALSE(r.ended_by_error) << r.error;
    const std::string expected =
        "min [ -1.00 -1.00 ] * x\n"
        "s.t.\n"
        "+1.00 * x1 +1.00 * x2 <= 4.00\n"
        "+1.00 * x1 -1.00 * x2 <= 1.00\n"
        "-inf <= x1 <= inf\n"
        "-inf <= x2 <= inf\n"
        "x1 in R\n"
        "x2 in R\n"
        "\nstarting from:\n"
        "x2 = 5.00\n"
        "x1 = 7.00\n";
    // Only the start is compared, so output after the listing does not matter. The start values
    // keep the order of X0I, x2 before x1.
    EXPECT_EQ(r.console().substr(0, expected.size()), expected);
    EXPECT_EQ(r.warnings(), std::vector<std::string>{kOmitVartype});
}

TEST(KorvaneIntake, VerboseOffForZeroNegativeZeroAndNaN) {
    // NaN needs a round of its own: NaN != 0 is true, so a bare test for nonzero would turn the
    // listing on.
    for (double flag : {0.0, -0.0, kNaN}) {
        Inputs in = baseInputs(12);
        in[11] = scalar(flag);
        CallResult r = call(mexFunction, 1, in);
        EXPECT_FALSE(r.ended_by_error) << r.error;
        EXPECT_EQ(r.console().find("s.t.\n"), std::string::npos) << flag;
    }
}

TEST(KorvaneIntake, SparseAListsLikeDense) {
    Inputs dense = baseInputs(12);
    dense[11] = scalar(1);
    Inputs sparseA = baseInputs(12);
    sparseA[2] = sparseFromDense(2, 2, {1, 1, 1, -1});
    sparseA[11] = scalar(1);
    const std::string d = call(mexFunction, 1, dense).console();
    const std::string s = call(mexFunction, 1, sparseA).console();
    const size_t listingEnd = d.find("x2 in R\n");
    ASSERT_NE(listingEnd, std::string::npos);
    // The compared part ends just before the line for x2's type, so anything printed by the solve
    // stays out of it.
    EXPECT_EQ(s.substr(0, listingEnd), d.substr(0, listingEnd));
}

#ifdef CPX_FAULT_INJECTION
TEST(KorvaneIntake, FailedRunReleasesEverythingBeforeItsError) {
    for (int nlhs : {1, 5}) {
        cpxInjectFault("CPXcopylp", 1001);
        Inputs in = baseInputs(14);
        // Range rows, ranges, a start and a parameter are all given, so that the failed run has
        // more than the bare minimum to clean up after.
        in[4] = charColumn("RL");
        in[7] = column({1, 0});
        in[9] = column({1});
        in[10] = column({0});
        in[13] = structure(fields("int", matrix(1, 2, {1035, 0})));
        CallResult r = call(mexFunction, nlhs, in);
        // Cleared before the checks, because a failing ASSERT leaves the test and would carry the
        // fault into the next one.
        cpxClearFaults();
        EXPECT_EQ(r.error, "There were errors.");
        EXPECT_EQ(r.error_id, "korvane:solverFailed");
        EXPECT_NE(r.console().find("Failed to copy problem data.\n"), std::string::npos);
        EXPECT_TRUE(r.clean()) << "held " << r.held_at_end;
        EXPECT_EQ(r.frees, r.callocs);
        // The outputs in the list still reach the host, zero-filled.
        ASSERT_EQ(r.outputs.size(), static_cast<size_t>(nlhs));
        for (const Array& out : r.outputs)
            for (double v : values(out.get())) EXPECT_EQ(v, 0.0);
    }
}
#endif

// A warning the user made an error (warning('error', id)) ends the call from inside the
// intake, with the letter copies, start columns and input copies taken: the unwinding gives
// them all back.
TEST(KorvaneIntake, WarningMadeAnErrorEndsTheCallAndKeepsNothing) {
    const std::vector<std::pair<std::string, std::string>> warnings = {
        {"korvane:noVartype", kOmitVartype},
        {"korvane:noX0", "X0I were specified but X0 is not specified."},
        {"korvane:extraArgs", "Extra parameters ignored."}};
    for (const auto& [id, text] : warnings) {
        SCOPED_TRACE(id);
        // These inputs give cause for all three warnings in each round; only the one named by id
        // is made an error.
        Inputs in = baseInputs(15);
        in[1] = numeric(mxSINGLE_CLASS, {2, 1}, {-1, -1});
        in[4] = charColumn("LL");
        in[8] = empty();      // VARTYPE absent
        in[9] = column({1});  // X0I without X0
        setWarningAsError(id);
        CallResult r = call(mexFunction, 1, in);
        // Reset before the checks, so that the setting does not outlive this round.
        setWarningAsError("");
        EXPECT_TRUE(r.ended_by_error);
        EXPECT_EQ(r.error_id, id);
        EXPECT_EQ(r.error, text);
        // Without this, the next check could pass as 0 = 0, with nothing taken and so nothing to
        // give back.
        EXPECT_GE(r.callocs, 2u);
        EXPECT_EQ(r.frees, r.callocs);
        EXPECT_TRUE(r.clean());
    }
}

TEST(KorvaneIntake, ManyCallsKeepNothing) {
    // Repeats the call in one process, so that anything one call leaves behind would meet the
    // next. ASSERT stops at the first bad round instead of reporting up to 2000 of them.
    for (int i = 0; i < 2000; ++i) {
        Inputs in = baseInputs(11);
        in[2] = sparseFromDense(2, 2, {1, 1, 1, -1});
        in[9] = column({1});
        in[10] = column({i % 2 ? 1.0 : 0.0});
        CallResult r = call(mexFunction, 0, in);
        ASSERT_TRUE(r.clean());
        ASSERT_FALSE(r.ended_by_error);
    }
}

}  // namespace

// The test host itself: the behaviour plug-in tests depend on.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/testhost/test_host.h"

using namespace testhost;

namespace {

// Set only by statements placed after a raised error, so true means the raising function returned.
// Tests clear it before the call because it outlives each one.
bool reachedAfterError = false;

// Fills max(nlhs, 1) slots with 1, 2, and so on. Slot 0 is written even when nlhs is 0, so the
// host must supply it.
void fillAllSlots(int nlhs, mxArray* plhs[], int, const mxArray*[]) {
    int k = nlhs < 1 ? 1 : nlhs;
    for (int i = 0; i < k; ++i) plhs[i] = mxCreateDoubleScalar(i + 1);
}

void errorAfterTaking(int, mxArray*[], int, const mxArray*[]) {
    // This block and the matrix below are neither released nor returned, so both are still
    // outstanding when the error ends the call.
    mxCalloc(4, sizeof(double));
    mxCreateDoubleMatrix(2, 2, mxREAL);
    mexPrintf("before %d\n", 7);
    mexWarnMsgTxt("careful");
    mexErrMsgTxt("Stopped.");
    reachedAfterError = true;
}

void identifiedMessages(int, mxArray*[], int, const mxArray*[]) {
    // The text goes in as an argument to "%s", so its own "%d" is not expanded.
    mexWarnMsgIdAndTxt("probe:first", "%s", "no %d here");
    mexWarnMsgTxt("plain");
    mexErrMsgIdAndTxt("probe:ended", "row %d of %s", 3, "A");
    reachedAfterError = true;
}

// A gateway fault: a catch of std::exception around code that raises a host error.
void swallowsHostError(int, mxArray* plhs[], int, const mxArray*[]) {
    try {
        mexErrMsgIdAndTxt("probe:lost", "never %s", "seen");
    } catch (const std::exception&) {
    }
    plhs[0] = mxCreateDoubleScalar(1);
}

void badFrees(int, mxArray*[], int, const mxArray*[]) {
    static double notHostMemory[2];
    // One block freed twice gives one counted free and one double free. The static array never
    // came from mxCalloc, so it counts as foreign.
    void* p = mxCalloc(3, 1);
    mxFree(p);
    mxFree(p);
    mxFree(notHostMemory);
    // Freeing null counts as nothing. The next line is the same case, since this host's mxCalloc
    // returns null for a zero count.
    mxFree(nullptr);
    mxFree(mxCalloc(0, 8));
}

// Creates four arrays: the string destroyed at once, the cell and its two items. The cell owns the
// items, so returning it accounts for all three.
void tidy(int, mxArray* plhs[], int, const mxArray*[]) {
    void* p = mxCalloc(10, 1);
    mxFree(p);
    mxDestroyArray(mxCreateString("gone"));
    mxArray* c = mxCreateCellMatrix(1, 2);
    mxSetCell(c, 0, mxCreateDoubleScalar(1));
    mxSetCell(c, 1, mxCreateString("x"));
    plhs[0] = c;
}

void leakArray(int, mxArray*[], int, const mxArray*[]) {
    mxArray* c = mxCreateCellMatrix(1, 1);
    mxSetCell(c, 0, mxCreateDoubleScalar(1));
}

// mxGetPr gives a writable pointer even for a const array, so the compiler does not stop this; the
// host has to detect the change.
void writeInput(int, mxArray*[], int, const mxArray* prhs[]) { mxGetPr(prhs[0])[0] = 42; }

void destroyInput(int, mxArray*[], int, const mxArray* prhs[]) {
    mxDestroyArray(const_cast<mxArray*>(prhs[0]));
}

void throwsStd(int, mxArray*[], int, const mxArray*[]) { throw std::runtime_error("boom"); }

void longPrint(int, mxArray*[], int, const mxArray*[]) {
    std::string s(5000, 'a');
    mexPrintf("%s|%s", s.c_str(), "end");
}

int exitRuns = 0;
void onExit() { ++exitRuns; }
// The registration outlasts the call that makes it; the function runs when unloadPlugins is
// called.
void registerExit(int, mxArray*[], int, const mxArray*[]) { mexAtExit(onExit); }

}  // namespace

TEST(TestHostCall, OutputListHasMaxOfNlhsAndOneSlots) {
    for (int nlhs : {0, 1, 3}) {
        CallResult r = call(fillAllSlots, nlhs, std::vector<Array>{});
        ASSERT_EQ(r.outputs.size(), static_cast<size_t>(nlhs < 1 ? 1 : nlhs));
        // The last slot holds its own 1-based position, which equals the list size: nlhs 3 gives
        // 3, while nlhs 0 still gives one slot holding 1.
        EXPECT_EQ(values(r.outputs.back().get()), std::vector<double>{double(r.outputs.size())});
        EXPECT_TRUE(r.clean());
    }
}

TEST(TestHostCall, ErrorEndsCallAndHostReclaims) {
    reachedAfterError = false;
    CallResult r = call(errorAfterTaking, 1, std::vector<Array>{});
    EXPECT_FALSE(reachedAfterError);
    EXPECT_TRUE(r.ended_by_error);
    EXPECT_EQ(r.error, "Stopped.");
    // The print, the warning and the error are each one event, in the order raised. This has to be
    // an ASSERT because the lines below index the list.
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[0].kind, EventKind::Print);
    EXPECT_EQ(r.console(), "before 7\n");
    EXPECT_EQ(r.warnings(), std::vector<std::string>{"careful"});
    EXPECT_EQ(r.events[2].kind, EventKind::Error);
    // Raw blocks and arrays are counted apart: the mxCalloc block shows in callocs and
    // held_at_end, the 2 by 2 matrix in arrays_leaked.
    EXPECT_EQ(r.callocs, 1u);
    EXPECT_EQ(r.held_at_end, 1u);
    EXPECT_EQ(r.arrays_leaked, 1u);
    EXPECT_FALSE(r.clean());
    // Accounting is per call: the next call starts from nothing.
    EXPECT_TRUE(call(tidy, 1, std::vector<Array>{}).clean());
}

// Identifiers are kept beside the formatted texts; the plain forms have none.
TEST(TestHostCall, IdentifiedMessagesKeepTheirIdentifiers) {
    reachedAfterError = false;
    CallResult r = call(identifiedMessages, 1, std::vector<Array>{});
    EXPECT_FALSE(reachedAfterError);
    EXPECT_TRUE(r.ended_by_error);
    EXPECT_EQ(r.error, "row 3 of A");
    EXPECT_EQ(r.error_id, "probe:ended");
    EXPECT_EQ(r.warnings(), (std::vector<std::string>{"no %d here", "plain"}));
    // The two lists run in parallel, one entry per warning, so a plain warning takes a place with
    // an empty identifier.
    EXPECT_EQ(r.warning_ids(), (std::vector<std::string>{"probe:first", ""}));
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[2].id, "probe:ended");
    EXPECT_EQ(call(errorAfterTaking, 1, std::vector<Array>{}).error_id, "");
}

// The host error is a std::exception carrying the message, as Octave's is, so that plug-in
// code which would swallow it under Octave swallows it here too, and the audit shows it.
TEST(TestHostCall, HostErrorIsAStdExceptionAndASwallowedOneIsCaught) {
    // No call is running here, so the error travels as an ordinary C++ exception to this catch.
    try {
        mexErrMsgIdAndTxt("probe:outside", "text %d", 5);
        ADD_FAILURE() << "the error returned";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "text 5");
    }
    CallResult r = call(swallowsHostError, 1, std::vector<Array>{});
    EXPECT_FALSE(r.ended_by_error);
    // The gateway returned normally with an output, so only this count tells that an error was
    // raised, and it is enough to make clean() false.
    EXPECT_EQ(r.swallowed_errors, 1u);
    EXPECT_FALSE(r.clean());
    EXPECT_EQ(values(r.outputs[0].get()), std::vector<double>{1});
    CallResult ended = call(identifiedMessages, 1, std::vector<Array>{});
    EXPECT_EQ(ended.swallowed_errors, 0u);
    // Ending by an error does not in itself make a call unclean. This gateway holds nothing when
    // it stops, unlike errorAfterTaking.
    EXPECT_TRUE(ended.clean());
}

TEST(TestHostCall, CountsDoubleAndForeignFrees) {
    CallResult r = call(badFrees, 1, std::vector<Array>{});
    EXPECT_EQ(r.callocs, 1u);
    EXPECT_EQ(r.frees, 1u);
    EXPECT_EQ(r.double_frees, 1u);
    EXPECT_EQ(r.foreign_frees, 1u);
    EXPECT_EQ(r.held_at_end, 0u);
}

TEST(TestHostCall, ArraysInReturnedCellAreNotLeaks) {
    CallResult r = call(tidy, 1, std::vector<Array>{});
    EXPECT_TRUE(r.clean());
    EXPECT_EQ(r.arrays_created, 4u);
    EXPECT_EQ(r.arrays_destroyed, 1u);
    EXPECT_TRUE(mxIsCell(r.outputs[0].get()));
}

TEST(TestHostCall, CountsLeakedArraysIncludingCellContents) {
    CallResult r = call(leakArray, 1, std::vector<Array>{});
    // The cell was never put in plhs, so both it and the scalar it owns are counted.
    EXPECT_EQ(r.arrays_leaked, 2u);
    EXPECT_FALSE(r.clean());
}

void replaceCellItem(int, mxArray* plhs[], int, const mxArray*[]) {
    plhs[0] = mxCreateCellMatrix(1, 1);
    mxSetCell(plhs[0], 0, mxCreateDoubleScalar(1));
    mxSetCell(plhs[0], 0, mxCreateDoubleScalar(2));  // the first value is not freed by this
}

void setIntoInputCell(int, mxArray*[], int, const mxArray* prhs[]) {
    mxArray* v = mxCreateDoubleScalar(1);
    // The host refuses to set into an input, so v still belongs to this function and must be
    // destroyed here or it would leak.
    mxSetCell(const_cast<mxArray*>(prhs[0]), 0, v);
    mxDestroyArray(v);
}

// A struct made in the call and handed back with its fields; a field it lacks, a second
// element or an input struct cannot be set, and the value stays the caller's.
void structFields(int, mxArray* plhs[], int, const mxArray* prhs[]) {
    const char* names[] = {"a", "b"};
    plhs[0] = mxCreateStructMatrix(1, 1, 2, names);
    mxSetField(plhs[0], 0, "b", mxCreateString("x"));
    mxArray* v = mxCreateDoubleScalar(1);
    // Three refused sets, one fault each: no field "c", no element 1 in a 1 by 1 struct, and an
    // input as target. None takes v, so the single destroy below is right.
    mxSetField(plhs[0], 0, "c", v);
    mxSetField(plhs[0], 1, "a", v);
    mxSetField(const_cast<mxArray*>(prhs[0]), 0, "a", v);
    mxDestroyArray(v);
}

TEST(TestHostCall, StructTakesOwnershipOnlyOfWhatItMayHold) {
    Array in = structure(fields("a", scalar(5)));
    CallResult r = call(structFields, 1, {in.get()});
    EXPECT_EQ(r.array_faults, 3u);
    EXPECT_EQ(r.arrays_leaked, 0u);
    EXPECT_FALSE(r.inputs_modified);
    const mxArray* out = r.outputs[0].get();
    ASSERT_EQ(mxGetNumberOfFields(out), 2);
    EXPECT_STREQ(mxGetFieldNameByNumber(out, 1), "b");
    // Field numbers start at 0, so 2 is one past the last of two fields.
    EXPECT_EQ(mxGetFieldNameByNumber(out, 2), nullptr);
    // Field "a" exists but its value was never set, which reads as null just as a missing field
    // does.
    EXPECT_EQ(mxGetField(out, 0, "a"), nullptr);
    EXPECT_TRUE(mxIsChar(mxGetField(out, 0, "b")));
    EXPECT_TRUE(mxIsClass(out, "struct") && mxIsClass(in.get(), "struct"));
    EXPECT_FALSE(mxIsClass(out, "IntlinprogOptions"));
}

TEST(TestHostCall, CellTakesOwnershipOnlyOfWhatItMayHold) {
    CallResult r = call(replaceCellItem, 1, std::vector<Array>{});
    // The displaced scalar is neither in the returned cell nor destroyed, so it leaks; replacing
    // an item is not a fault.
    EXPECT_EQ(r.arrays_leaked, 1u);
    EXPECT_EQ(r.array_faults, 0u);

    Array in = cell(args(scalar(5)));
    CallResult s = call(setIntoInputCell, 1, {in.get()});
    EXPECT_EQ(s.array_faults, 1u);
    EXPECT_EQ(s.arrays_leaked, 0u);
    EXPECT_FALSE(s.inputs_modified);
}

TEST(TestHostCall, CatchesInputMisuse) {
    Array in = column({1, 2});
    CallResult w = call(writeInput, 1, {in.get()});
    EXPECT_TRUE(w.inputs_modified);
    CallResult d = call(destroyInput, 1, {in.get()});
    EXPECT_EQ(d.array_faults, 1u);
    // The 42 remains from the first call, since the gateway works on the caller's own array.
    // Reading it here also shows that the refused destroy left the array alive.
    EXPECT_EQ(values(in.get()), (std::vector<double>{42, 2}));
}

void countInputs(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    // Packs two facts into one number: three inputs give 30, and a null second input adds 1, hence
    // 31. Needs at least two inputs.
    plhs[0] = mxCreateDoubleScalar(nrhs * 10 + (prhs[1] == nullptr));
}

TEST(TestHostCall, PassesInputListWithNullSlots) {
    CallResult r = call(countInputs, 1, args(scalar(1), nullptr, charRow("x")));
    EXPECT_EQ(values(r.outputs[0].get()), std::vector<double>{31});
}

TEST(TestHostCall, StdExceptionBecomesRecordedError) {
    CallResult r = call(throwsStd, 1, std::vector<Array>{});
    EXPECT_TRUE(r.ended_by_error);
    EXPECT_EQ(r.error, "unexpected C++ exception: boom");
}

TEST(TestHostCall, PrintsTextOfAnyLength) {
    CallResult r = call(longPrint, 1, std::vector<Array>{});
    EXPECT_EQ(r.console(), std::string(5000, 'a') + "|end");
}

TEST(TestHostCall, AtExitFunctionsRunOnceOnUnload) {
    exitRuns = 0;
    call(registerExit, 1, std::vector<Array>{});
    call(registerExit, 1, std::vector<Array>{});
    unloadPlugins();
    unloadPlugins();
    // Registering the same function twice adds no second run, and neither does the second unload.
    EXPECT_EQ(exitRuns, 1);
}

TEST(TestHostArrays, GetStringCopiesFitsAndTruncates) {
    struct Case {
        Array a;
        // Includes the terminator: "abc" needs 4, and "abcdef" in 4 keeps three characters and
        // returns status 1.
        mwSize buflen;
        int status;
        const char* text;  // buffer contents afterwards
    };
    Case cases[] = {
        {charRow("abc"), 4, 0, "abc"},
        {charRow("abcdef"), 4, 1, "abc"},
        {charMatrix(2, 2, "acbd"), 5, 0, "acbd"},  // column-major
        {charRow(""), 1, 0, ""},
        {scalar(5), 8, 1, "ZZZZZZZ"},  // not text: nothing copied
    };
    for (Case& c : cases) {
        char buf[8];
        // The fill makes an untouched buffer read as seven Z's, and the terminator in the last
        // byte keeps the string comparison inside the buffer.
        std::memset(buf, 'Z', sizeof buf);
        buf[7] = '\0';
        EXPECT_EQ(mxGetString(c.a.get(), buf, c.buflen), c.status) << c.text;
        EXPECT_STREQ(buf, c.text);
    }
}

TEST(TestHostArrays, ShapeAndClassQueries) {
    Array nd = numeric(mxINT32_CLASS, {2, 3, 4}, {});
    EXPECT_EQ(mxGetM(nd.get()), 2u);
    // mxGetN folds every dimension after the first into one: 3 * 4 = 12.
    EXPECT_EQ(mxGetN(nd.get()), 12u);
    EXPECT_EQ(mxGetNumberOfDimensions(nd.get()), 3);
    EXPECT_EQ(mxGetNumberOfElements(nd.get()), 24u);
    EXPECT_TRUE(mxIsNumeric(nd.get()));
    EXPECT_EQ(mxGetPr(nd.get()), nullptr);  // not doubles
    EXPECT_NE(mxGetData(nd.get()), nullptr);

    Array trailing = numeric(mxDOUBLE_CLASS, {2, 3, 1, 1}, {});
    // Trailing dimensions of 1 are dropped, but never below two dimensions.
    EXPECT_EQ(mxGetNumberOfDimensions(trailing.get()), 2);

    Array e = empty();
    EXPECT_TRUE(mxIsEmpty(e.get()));
    // An empty array still has a data pointer in this host, so null from mxGetPr is no test for
    // emptiness.
    EXPECT_NE(mxGetPr(e.get()), nullptr);
    EXPECT_EQ(mxGetScalar(e.get()), 0);

    EXPECT_FALSE(mxIsNumeric(logical({1, 1}, {true}).get()));
    EXPECT_FALSE(mxIsNumeric(charRow("a").get()));
    EXPECT_EQ(mxGetScalar(charRow("a").get()), 97);
    EXPECT_EQ(mxGetScalar(numeric(mxUINT8_CLASS, {1, 1}, {300}).get()), 255);  // saturates

    Array z = complexColumn({1, 2}, {3, 4});
    EXPECT_TRUE(mxIsComplex(z.get()));
    EXPECT_EQ(mxGetPi(z.get())[1], 4);
}

TEST(TestHostArrays, SparseBuilderStoresNonzerosOnly) {
    // Values run down the columns: {0, 5, 0}, then {7, 0, 8}. The column starts are therefore 0,
    // 1, 3 and the rows 1, 0, 2.
    Array s = sparseFromDense(3, 2, {0, 5, 0, 7, 0, 8});
    ASSERT_TRUE(mxIsSparse(s.get()));
    const mwIndex* jc = mxGetJc(s.get());
    const mwIndex* ir = mxGetIr(s.get());
    EXPECT_EQ((std::vector<mwIndex>(jc, jc + 3)), (std::vector<mwIndex>{0, 1, 3}));
    EXPECT_EQ((std::vector<mwIndex>(ir, ir + 3)), (std::vector<mwIndex>{1, 0, 2}));
    EXPECT_EQ(mxGetPr(s.get())[2], 8);
    EXPECT_EQ(values(s.get()), (std::vector<double>{0, 5, 0, 7, 0, 8}));
    // Emptiness follows the dimensions, not the number of stored nonzeros.
    EXPECT_FALSE(mxIsEmpty(sparseFromDense(2, 2, {0, 0, 0, 0}).get()));
    // The column starts promise two entries but only one row index and one value are given, so the
    // builder throws.
    EXPECT_THROW(sparse(2, 1, {0, 2}, {0}, {1}), std::invalid_argument);
}

TEST(TestHostArrays, StructFieldLookup) {
    Array st = structure(fields("int", matrix(1, 2, {3, 4}), "double", empty()));
    ASSERT_TRUE(mxIsStruct(st.get()));
    const mxArray* f = mxGetField(st.get(), 0, "int");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(values(f), (std::vector<double>{3, 4}));
    EXPECT_EQ(mxGetField(st.get(), 0, "missing"), nullptr);
    EXPECT_EQ(mxGetField(st.get(), 1, "int"), nullptr);
}

TEST(TestHostMemory, CallocOutsideCallIsTrackedAndZeroed) {
    auto* p = static_cast<unsigned char*>(mxCalloc(16, 1));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
    mxFree(p);
    EXPECT_EQ(mxCalloc(0, 4), nullptr);
}

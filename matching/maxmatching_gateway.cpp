// [mate, cardinality] = maxmatching(A, options...): a maximum-cardinality matching of the graph
// in A, a symmetric adjacency matrix (dense, sparse or logical) or a k-by-2 edge list. Options:
// 'exact' (the default: the mates talvisk gives for the same graph as a file), 'fast' (any
// maximum matching, found faster), 'edges' (read A as an edge list whatever its shape) and
// 'n', N (the vertex count).
//
// Identifiers: maxmatching:nargin, :nargout, :option, :n, :A, :notSymmetric, :NaN, :index,
// :outOfRange, :tooLarge, :outOfMemory, :interrupted, :failed.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host_api.h"
#include "host/host_arrays.h"
#include "host/host_interrupt.h"
#include "matching/edges_from_arrays.h"
#include "matching/fast_matching.h"
#include "matching/max_cardinality_matching.h"

namespace {

using talvisk::ArrayFault;
using talvisk::ArrayFaultAt;
using talvisk::MatchingEdges;
using talvisk::MateTable;

using host::fail;

// Filled by ReadOptions; ReadInput uses edge_list and vertex_count to choose and check the
// conversion, and Match uses fast to pick the algorithm.
struct Options {
    bool fast = false;
    bool edge_list = false;
    // Negative stands for "not given" because 0 is a legal count: 'n', 0 must still reach the
    // check against the order of A.
    int64_t vertex_count = -1;  // not given
};

const char kNoMemory[] = "Not enough memory for the matching.";
const char kTooLarge[] = "The graph is too large for the matching's 32-bit vertex numbers.";
const char kInterrupted[] = "The matching was interrupted.";

// The option word at a, lower-cased, or "" when a is no short char row.
std::string Word(const mxArray* a) {
    std::string text;
    // A word of 16 or more characters is turned away before its text is fetched; the "" returned
    // matches no option, so ReadOptions reports it as an unknown one.
    if (a == nullptr || !mxIsChar(a) || mxGetM(a) != 1 || mxGetN(a) >= 16) return "";
    if (!host::text(a, text)) return "";
    // The cast to unsigned char matters: tolower is undefined for the negative values that a
    // signed char can hold.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Starts at 1 because prhs[0] is A. Options apply left to right, so a repeated one overrides the
// earlier: 'fast', 'exact' ends as exact. Nothing switches 'edges' off again.
Options ReadOptions(int nrhs, const mxArray* prhs[]) {
    Options options;
    for (int k = 1; k < nrhs; ++k) {
        const std::string word = Word(prhs[k]);
        if (word == "exact") {
            options.fast = false;
        } else if (word == "fast") {
            options.fast = true;
        } else if (word == "edges") {
            options.edge_list = true;
        } else if (word == "n") {
            const mxArray* value = k + 1 < nrhs ? prhs[k + 1] : nullptr;
            // Whatever is not a real scalar becomes -1 and so fails the same test as a negative
            // count.
            const double n = host::isRealScalar(value) ? host::realScalar(value) : -1;
            // Written as !(n >= 0) so that NaN is refused too; n < 0 would let it through. 2.5
            // fails the trunc test, while infinity passes both and is caught by the limit below.
            if (!(n >= 0) || std::trunc(n) != n)
                fail("maxmatching:n",
                     "The option 'n' takes a non-negative integer: the vertex count.");
            // Compared as a double, before the cast: converting a double outside the range of
            // int64_t is undefined.
            if (n > static_cast<double>(talvisk::kMaxMatchingVertices))
                fail("maxmatching:tooLarge", kTooLarge);
            options.vertex_count = static_cast<int64_t>(n);
            // Steps over the count, which the loop would otherwise read as an option word.
            ++k;
        } else {
            fail("maxmatching:option",
                 "Options are 'exact', 'fast', 'edges' and 'n' followed by the vertex count.");
        }
    }
    return options;
}

std::string Position(const ArrayFaultAt& at) {
    return "(" + std::to_string(at.row) + ", " + std::to_string(at.column) + ")";
}

// Ends the call on a fault of the conversion into edges.
void Explain(const ArrayFaultAt& at, int64_t vertex_count) {
    // 32 characters suffice: the longest %.17g output for a finite double, such as
    // -1.7976931348623157e+308, takes 24 and the terminator.
    char value[32];
    std::snprintf(value, sizeof value, "%.17g", at.value);
    switch (at.fault) {
        case ArrayFault::None:
            return;
        // The cases from here on have no break: they rely on fail not returning. Only None comes
        // back to the caller.
        case ArrayFault::OutOfMemory:
            fail("maxmatching:outOfMemory", kNoMemory);
        case ArrayFault::NotSymmetric:
            // at names the nonzero element and the message swaps the pair for its mirror: row 2,
            // column 5 reads "A(2, 5) is nonzero but A(5, 2) is zero."
            fail("maxmatching:notSymmetric", "A must be symmetric: A" + Position(at) +
                                                 " is nonzero but A(" + std::to_string(at.column) +
                                                 ", " + std::to_string(at.row) + ") is zero.");
        case ArrayFault::NotANumber:
            fail("maxmatching:NaN", "A" + Position(at) + " is NaN.");
        case ArrayFault::BadIndex:
            fail("maxmatching:index", "Edge list entry " + Position(at) + " is " + value +
                                          "; vertex numbers are positive integers.");
        case ArrayFault::OutOfRange:
            fail("maxmatching:outOfRange",
                 "Edge list entry " + Position(at) + " is " + value +
                     ", beyond the vertex count n = " + std::to_string(vertex_count) + ".");
        case ArrayFault::TooLarge:
            fail("maxmatching:tooLarge", kTooLarge);
        case ArrayFault::Interrupted:
            fail("maxmatching:interrupted", kInterrupted);
    }
}

// A real matrix's elements as dense doubles; a copy the host allocator cannot hold ends the
// call.
const double* Values(const mxArray* a, host::HostBlock& copy) {
    const double* values = host::realValues(a, copy);
    // Null counts as a failure only when there are rows, since an empty matrix may have no data to
    // point to.
    if (values == nullptr && mxGetM(a) > 0) fail("maxmatching:outOfMemory", kNoMemory);
    return values;
}

// Picks the conversion by shape, storage and class, and returns only once edges has been filled
// without a fault; all other outcomes end the call through fail.
void ReadInput(const mxArray* a, const Options& options, MatchingEdges* edges) {
    const volatile int* stop = host::interruptFlag();
    if (!host::isRealOrLogical(a))
        fail("maxmatching:A", "A must be a real numeric or logical matrix.");
    const bool logical = mxIsLogical(a);
    const auto rows = static_cast<int64_t>(mxGetM(a));
    const auto columns = static_cast<int64_t>(mxGetN(a));
    const int64_t n = options.vertex_count;
    // Declared out here because the pointer from Values may lead into it, so it has to outlive the
    // conversion that reads the elements.
    host::HostBlock copy;
    // A 2-by-2 matrix fits both readings and is taken as an adjacency matrix unless 'edges' is
    // given; 5-by-2 or 0-by-2 is an edge list without it.
    if (options.edge_list || (columns == 2 && rows != 2)) {
        if (logical || columns != 2)
            fail("maxmatching:A", "An edge list must be a numeric k-by-2 matrix.");
        Explain(talvisk::EdgesFromList(rows, Values(a, copy), n, edges, stop), n);
        return;
    }
    if (rows != columns)
        fail("maxmatching:A", "A must be a square adjacency matrix or a k-by-2 edge list.");
    // A larger n is accepted and handed to the conversion; the -1 of a missing option skips the
    // test.
    if (n >= 0 && n < rows)
        fail("maxmatching:n", "The option 'n' must not be below the order of A.");
    // Read only in the logical branches, where elements are one byte each; for a numeric A the
    // pointer goes unused.
    const auto* flags = static_cast<const uint8_t*>(mxGetData(a));
    ArrayFaultAt at;
    // Tested before the dense cases because a sparse matrix can be logical too, and its data holds
    // just the stored entries, not rows * columns elements.
    if (mxIsSparse(a)) {
        const mwIndex* jc = mxGetJc(a);
        const mwIndex* ir = mxGetIr(a);
        at = logical ? talvisk::EdgesFromSparse(rows, jc, ir, flags, n, edges, stop)
                     : talvisk::EdgesFromSparse(rows, jc, ir, mxGetPr(a), n, edges, stop);
    } else if (logical) {
        at = talvisk::EdgesFromDense(rows, flags, n, edges, stop);
    } else {
        at = talvisk::EdgesFromDense(rows, Values(a, copy), n, edges, stop);
    }
    Explain(at, n);
}

// The two algorithms report differently: the fast one through status, the exact one through a null
// table with the reason in fault. Either way, a table is returned only if no fault was reported.
MateTable Match(const MatchingEdges& edges, bool fast) {
    if (fast) {
        talvisk::FastMatchingStatus status = talvisk::FastMatchingStatus::Ok;
        MateTable mate = talvisk::FastMaximumMatching(edges, host::interruptFlag(), &status);
        if (status == talvisk::FastMatchingStatus::Interrupted)
            fail("maxmatching:interrupted", kInterrupted);
        if (status == talvisk::FastMatchingStatus::OutOfMemory)
            fail("maxmatching:outOfMemory", kNoMemory);
        if (status == talvisk::FastMatchingStatus::BadGraph)
            fail("maxmatching:failed", "The matching failed on this graph.");
        return mate;
    }
    talvisk::MatchingFault fault = talvisk::MatchingFault::None;
    MateTable mate = talvisk::MaxCardinalityMatching(edges, &fault, host::interruptFlag());
    if (!mate) {
        if (fault == talvisk::MatchingFault::Stopped) fail("maxmatching:interrupted", kInterrupted);
        if (fault == talvisk::MatchingFault::OutOfMemory)
            fail("maxmatching:outOfMemory", kNoMemory);
        // Reached by whatever fault is neither a stop nor a lack of memory, BadGraph included.
        fail("maxmatching:failed", "The matching failed on this graph.");
    }
    return mate;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs < 1)
        fail("maxmatching:nargin",
             "One input needed at least: an adjacency matrix or an edge list.");
    if (nlhs > 2)
        fail("maxmatching:nargout", "At most two outputs: the mates and the matching's size.");
    // Options come first because ReadInput needs 'edges' and 'n' to interpret A.
    const Options options = ReadOptions(nrhs, prhs);
    MatchingEdges edges;
    ReadInput(prhs[0], options, &edges);
    // Taken from the converted edges, not from the options, since 'n' may not have been given. It
    // sizes the output and bounds the reads of mate, which has n + 1 slots.
    const int32_t n = edges.vertex_count;
    const MateTable mate = Match(edges, options.fast);

    host::OutputList outputs(nlhs, plhs);
    // Placed even when nlhs is 0, as the host then still accepts one output and shows it as ans.
    double* out = mxGetPr(outputs.place(0, mxCreateDoubleMatrix(n, 1, mxREAL)));
    int64_t matched = 0;
    for (int32_t v = 1; v <= n; ++v) {
        // Slot 0 of the table is skipped and the rest moves down by one; the values stay 1-based,
        // with 0 for an unmatched vertex.
        out[v - 1] = mate[v];
        if (mate[v] != 0) ++matched;
    }
    // Both ends of a pair were counted, hence the halving: mates 2, 1, 4, 3, 0 give matched = 4
    // and a size of 2. Without a second output requested, plhs has no slot for it.
    if (nlhs > 1) outputs.place(1, mxCreateDoubleScalar(static_cast<double>(matched / 2)));
}

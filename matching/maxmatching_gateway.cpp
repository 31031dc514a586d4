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

struct Options {
    bool fast = false;
    bool edge_list = false;
    int64_t vertex_count = -1;  // not given
};

// A fault found before anything is handed to the host; the entry reports it once everything
// the run took is released.
struct Failure {
    const char* id = nullptr;
    std::string text;
};

// The option word at a, lower-cased, or "" when a is no short char row.
std::string Word(const mxArray* a) {
    char text[16] = {};
    if (a == nullptr || !mxIsChar(a) || mxGetM(a) != 1 || mxGetN(a) >= sizeof text) return "";
    if (mxGetString(a, text, sizeof text) != 0) return "";
    for (char* c = text; *c; ++c)
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return text;
}

bool ReadOptions(int nrhs, const mxArray* prhs[], Options* options, Failure* failure) {
    for (int k = 1; k < nrhs; ++k) {
        const std::string word = Word(prhs[k]);
        if (word == "exact") {
            options->fast = false;
        } else if (word == "fast") {
            options->fast = true;
        } else if (word == "edges") {
            options->edge_list = true;
        } else if (word == "n") {
            const mxArray* value = k + 1 < nrhs ? prhs[k + 1] : nullptr;
            double n = -1;
            if (value != nullptr && host::isRealNumeric(value) && mxGetNumberOfElements(value) == 1)
                n = host::realScalar(value);
            if (!(n >= 0) || std::trunc(n) != n) {
                *failure = {"maxmatching:n",
                            "The option 'n' takes a non-negative integer: the vertex count."};
                return false;
            }
            if (n > static_cast<double>(talvisk::kMaxMatchingVertices)) {
                *failure = {"maxmatching:tooLarge",
                            "The graph is too large for the matching's 32-bit vertex numbers."};
                return false;
            }
            options->vertex_count = static_cast<int64_t>(n);
            ++k;
        } else {
            *failure = {"maxmatching:option",
                        "Options are 'exact', 'fast', 'edges' and 'n' followed by the vertex "
                        "count."};
            return false;
        }
    }
    return true;
}

std::string Position(const ArrayFaultAt& at) {
    return "(" + std::to_string(at.row) + ", " + std::to_string(at.column) + ")";
}

bool Explain(const ArrayFaultAt& at, int64_t vertex_count, Failure* failure) {
    char value[32];
    std::snprintf(value, sizeof value, "%.17g", at.value);
    switch (at.fault) {
        case ArrayFault::None:
            return true;
        case ArrayFault::OutOfMemory:
            *failure = {"maxmatching:outOfMemory", "Not enough memory for the matching."};
            break;
        case ArrayFault::NotSymmetric:
            *failure = {"maxmatching:notSymmetric", "A must be symmetric: A" + Position(at) +
                                                        " is nonzero but A(" +
                                                        std::to_string(at.column) + ", " +
                                                        std::to_string(at.row) + ") is zero."};
            break;
        case ArrayFault::NotANumber:
            *failure = {"maxmatching:NaN", "A" + Position(at) + " is NaN."};
            break;
        case ArrayFault::BadIndex:
            *failure = {"maxmatching:index", std::string("Edge list entry ") + Position(at) +
                                                 " is " + value +
                                                 "; vertex numbers are positive integers."};
            break;
        case ArrayFault::OutOfRange:
            *failure = {"maxmatching:outOfRange",
                        std::string("Edge list entry ") + Position(at) + " is " + value +
                            ", beyond the vertex count n = " + std::to_string(vertex_count) + "."};
            break;
        case ArrayFault::TooLarge:
            *failure = {"maxmatching:tooLarge",
                        "The graph is too large for the matching's 32-bit vertex numbers."};
            break;
        case ArrayFault::Interrupted:
            *failure = {"maxmatching:interrupted", "The matching was interrupted."};
            break;
    }
    return false;
}

bool ReadInput(const mxArray* a, const Options& options, MatchingEdges* edges, Failure* failure) {
    const volatile int* stop = host::interruptFlag();
    const bool logical = a != nullptr && mxIsLogical(a);
    if (a == nullptr || (!host::isRealNumeric(a) && !logical) || mxGetNumberOfDimensions(a) > 2 ||
        mxIsComplex(a)) {
        *failure = {"maxmatching:A", "A must be a real numeric or logical matrix."};
        return false;
    }
    const auto rows = static_cast<int64_t>(mxGetM(a));
    const auto columns = static_cast<int64_t>(mxGetN(a));
    const bool as_list = options.edge_list || (columns == 2 && rows != 2);
    if (as_list) {
        if (logical || columns != 2) {
            *failure = {"maxmatching:A", "An edge list must be a numeric k-by-2 matrix."};
            return false;
        }
        host::HostBlock copy;
        const double* list = host::realValues(a, copy);
        if (list == nullptr && rows > 0) {
            *failure = {"maxmatching:outOfMemory", "Not enough memory for the matching."};
            return false;
        }
        return Explain(talvisk::EdgesFromList(rows, list, options.vertex_count, edges, stop),
                       options.vertex_count, failure);
    }
    if (rows != columns) {
        *failure = {"maxmatching:A", "A must be a square adjacency matrix or a k-by-2 edge list."};
        return false;
    }
    if (options.vertex_count >= 0 && options.vertex_count < rows) {
        *failure = {"maxmatching:n", "The option 'n' must not be below the order of A."};
        return false;
    }
    ArrayFaultAt at;
    if (mxIsSparse(a)) {
        const mwIndex* jc = mxGetJc(a);
        const mwIndex* ir = mxGetIr(a);
        if (logical) {
            at = talvisk::EdgesFromSparse(rows, jc, ir, static_cast<const uint8_t*>(mxGetData(a)),
                                          options.vertex_count, edges, stop);
        } else {
            at = talvisk::EdgesFromSparse(rows, jc, ir, mxGetPr(a), options.vertex_count, edges,
                                          stop);
        }
    } else if (logical) {
        at = talvisk::EdgesFromDense(rows, static_cast<const uint8_t*>(mxGetData(a)),
                                     options.vertex_count, edges, stop);
    } else {
        host::HostBlock copy;
        const double* values = host::realValues(a, copy);
        if (values == nullptr && rows > 0) {
            *failure = {"maxmatching:outOfMemory", "Not enough memory for the matching."};
            return false;
        }
        at = talvisk::EdgesFromDense(rows, values, options.vertex_count, edges, stop);
    }
    return Explain(at, options.vertex_count, failure);
}

MateTable Match(const MatchingEdges& edges, bool fast, Failure* failure) {
    const Failure interrupted{"maxmatching:interrupted", "The matching was interrupted."};
    const Failure no_memory{"maxmatching:outOfMemory", "Not enough memory for the matching."};
    if (fast) {
        talvisk::FastMatchingStatus status = talvisk::FastMatchingStatus::Ok;
        MateTable mate = talvisk::FastMaximumMatching(edges, host::interruptFlag(), &status);
        if (status == talvisk::FastMatchingStatus::Interrupted) *failure = interrupted;
        if (status == talvisk::FastMatchingStatus::OutOfMemory) *failure = no_memory;
        if (status == talvisk::FastMatchingStatus::BadGraph)
            *failure = {"maxmatching:failed", "The matching failed on this graph."};
        return mate;
    }
    talvisk::MatchingFault fault = talvisk::MatchingFault::None;
    MateTable mate = talvisk::MaxCardinalityMatching(edges, &fault, host::interruptFlag());
    if (!mate) {
        if (fault == talvisk::MatchingFault::Stopped) {
            *failure = interrupted;
        } else if (fault == talvisk::MatchingFault::OutOfMemory) {
            *failure = no_memory;
        } else {
            *failure = {"maxmatching:failed", "The matching failed on this graph."};
        }
    }
    return mate;
}

// Everything the run takes is released when it returns; only the outputs stay with the host.
bool Run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure* failure) {
    if (nrhs < 1) {
        *failure = {"maxmatching:nargin",
                    "One input needed at least: an adjacency matrix or an edge list."};
        return false;
    }
    if (nlhs > 2) {
        *failure = {"maxmatching:nargout",
                    "At most two outputs: the mates and the matching's size."};
        return false;
    }
    Options options;
    if (!ReadOptions(nrhs, prhs, &options, failure)) return false;
    MatchingEdges edges;
    if (!ReadInput(prhs[0], options, &edges, failure)) return false;
    const int32_t n = edges.vertex_count;
    MateTable mate = Match(edges, options.fast, failure);
    if (!mate) return false;

    host::OutputList outputs(nlhs, plhs);
    double* out = mxGetPr(outputs.place(0, mxCreateDoubleMatrix(n, 1, mxREAL)));
    int64_t matched = 0;
    for (int32_t v = 1; v <= n; ++v) {
        out[v - 1] = mate[v];
        if (mate[v] != 0) ++matched;
    }
    if (nlhs > 1) outputs.place(1, mxCreateDoubleScalar(static_cast<double>(matched / 2)));
    return true;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    Failure failure;
    if (!Run(nlhs, plhs, nrhs, prhs, &failure))
        mexErrMsgIdAndTxt(failure.id, "%s", failure.text.c_str());
}

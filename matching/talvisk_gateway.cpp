// talvisk(NAME, N): reads the U graph file NAME (empty: standard input), returns the N-by-1
// vector of mates (0 for an unmatched vertex) and writes the pairs to output.txt.
//
// Identifiers: errors talvisk:nargin, talvisk:N, talvisk:readFailed (the graph file cannot be
// read), talvisk:interrupted (Ctrl-C while reading), talvisk:matchingFailed,
// talvisk:outOfMemory; warnings talvisk:nameTruncated, talvisk:shortN, talvisk:outputFile.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/host_api.h"
#include "host/host_arrays.h"
#include "host/host_interrupt.h"
#include "host/host_warning.h"
#include "matching/edge_file.h"
#include "matching/max_cardinality_matching.h"
#include "matching/text_io.h"

namespace {

const char kTruncated[] = "Not enough space.  String is truncated.";

using host::fail;
void Warn(const char* id, const char* text) { host::warning(id, text); }

// Appends the decimal digits of a non-negative value.
char* PutCount(char* at, int32_t value) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) *at++ = digits[--count];
    return at;
}

// The "%d %d\n" line of every vertex, formatted here and handed over in large writes: a million
// formatted prints took longer than the matching of some graphs. False when a write failed.
bool WriteMates(std::FILE* file, const int32_t* mate, int32_t n) {
    constexpr size_t kBlock = 1 << 16;
    constexpr size_t kLine = 24;  // two numbers of up to 10 digits, a blank and a newline
    char block[kBlock];
    char* at = block;
    bool ok = true;
    for (int32_t v = 1; v <= n; ++v) {
        if (static_cast<size_t>(at - block) > kBlock - kLine) {
            ok = ok && std::fwrite(block, 1, static_cast<size_t>(at - block), file) ==
                           static_cast<size_t>(at - block);
            at = block;
        }
        at = PutCount(at, v);
        *at++ = ' ';
        // Mates lie in 0..n; a negative one would be a fault of the matching, written as is.
        if (mate[v] < 0) {
            at += std::snprintf(at, kLine, "%d", mate[v]);
        } else {
            at = PutCount(at, mate[v]);
        }
        *at++ = '\n';
    }
    const size_t rest = static_cast<size_t>(at - block);
    return std::fwrite(block, 1, rest, file) == rest && ok;
}

// Fills out (length elements) with the mates and writes output.txt; a graph that cannot be
// read or matched ends the call.
void MatchGraphFile(const char* name, double* out, int32_t length) {
    int32_t n = 0;
    std::string error;
    // Straight into the matching's edge sequence: the graph store would cost eight times as
    // much memory for the same edges.
    talvisk::MatchingEdges edges;
    if (!talvisk::ReadMatchingEdges(&n, name, &edges, &error, host::interruptFlag())) {
        while (!error.empty() && (error.back() == '\n' || error.back() == '\r')) error.pop_back();
        if (error.empty()) error = talvisk::FileMessage("ReadGraph", name, " can't be read");
        fail(*host::interruptFlag() != 0 ? "talvisk:interrupted" : "talvisk:readFailed", error);
    }
    n = edges.vertex_count;
    talvisk::MatchingFault fault = talvisk::MatchingFault::None;
    talvisk::MateTable mate = talvisk::MaxCardinalityMatching(edges, &fault, host::interruptFlag());
    std::free(edges.ends);  // not needed for writing the mates
    edges.ends = nullptr;
    edges.count = 0;
    // Ctrl-C ends the call as it does during reading: an error, output.txt untouched.
    if (fault == talvisk::MatchingFault::Stopped)
        fail("talvisk:interrupted", "The matching was interrupted.");
    if (!mate) {
        switch (fault) {
            case talvisk::MatchingFault::OutOfMemory:
                fail("talvisk:outOfMemory", "Not enough memory for the matching.");
            case talvisk::MatchingFault::BadGraph:
                fail("talvisk:matchingFailed",
                     "The graph cannot be matched: its lists are inconsistent.");
            default:
                fail("talvisk:matchingFailed", "The matching failed on this graph.");
        }
    }

    const int32_t filled = n < length ? n : length;
    for (int32_t v = 1; v <= filled; ++v) out[v - 1] = mate[v];
    if (filled < n) {
        const std::string note = "The graph has " + std::to_string(n) + " vertices but N is " +
                                 std::to_string(length) +
                                 "; only the first N mates are returned (output.txt lists all).";
        Warn("talvisk:shortN", note.c_str());
    }

    std::FILE* file = std::fopen("output.txt", "w+");
    if (file == nullptr) {
        Warn("talvisk:outputFile",
             "output.txt can't be opened; the mates are returned but not written.");
        return;
    }
    const bool written = WriteMates(file, mate.get(), n) && !std::ferror(file);
    if (std::fclose(file) != 0 || !written)
        Warn("talvisk:outputFile", "output.txt could not be written completely.");
}

}  // namespace

extern "C" void _mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    (void)nlhs;
    if (nrhs < 2)
        fail("talvisk:nargin", "Two inputs needed: the graph file's name and the length N.");
    const mxArray* length_arg = prhs[1];
    if (!host::isRealScalar(length_arg)) fail("talvisk:N", "N must be a real numeric scalar.");
    const double requested = host::realScalar(length_arg);
    if (!std::isfinite(requested)) fail("talvisk:N", "N must be finite.");
    const double truncated = std::trunc(requested);
    if (truncated < 0) fail("talvisk:N", "N must not be negative.");
    if (truncated > INT32_MAX) fail("talvisk:N", "N is too large.");
    const int32_t length = static_cast<int32_t>(truncated);

    plhs[0] = mxCreateDoubleMatrix(length, 1, mxREAL);
    double* out = mxGetPr(plhs[0]);

    const mxArray* name_arg = prhs[0];
    const size_t size = name_arg == nullptr ? 1 : mxGetM(name_arg) * mxGetN(name_arg) + 1;
    host::HostBlock name;
    if (name.take<char>(size) == nullptr)
        fail("talvisk:outOfMemory", "Not enough memory for the file name.");
    // An input that cannot be copied leaves the buffer empty, which selects standard input.
    if (name_arg == nullptr ||
        mxGetString(name_arg, name.as<char>(), static_cast<mwSize>(size)) != 0)
        Warn("talvisk:nameTruncated", kTruncated);
    MatchGraphFile(name.as<char>(), out, length);
}

#ifdef MATLAB_MEX_FILE
// MATLAB looks a plug-in's entry up under this name only; Octave takes either.
extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    _mexFunction(nlhs, plhs, nrhs, prhs);
}
#endif

// The checks a model file passes before CoinMpsIO reads it, and the plan of the copy it reads
// instead of the file.
//
// What CoinMpsIO itself does not handle: it ignores OBJSENSE (and fails on the one-line form
// or on a repeated section). The rest is refused here because CoinMpsIO gets it wrong or says
// it poorly:
//  - it reads wrong data without a word: a quadratic objective or a cone section (skipped),
//    SOS sets (which korvane cannot take), a bound without its value (as 0), a number beyond
//    double precision (as infinite), a file without an objective row (a zero objective), a
//    line longer than its card (as two lines, the second a line of its own), a file that does
//    not begin with NAME (as another format, sized from uninitialised counts: an empty model);
//  - it overruns its buffers or crashes: a name longer than its field buffer, tabs in a long
//    BOUNDS line, a long last field from column 15;
//  - it refuses, but with a message about a "bad image" or an unknown name that does not say
//    what is wrong: a section out of order, repeated, missing, unknown or in lower case, a
//    data line before ROWS or starting with a tab, an unknown row or bound type, a file
//    without ENDATA.
// A missing RHS section, which MPS allows and CoinMpsIO takes for a fault, is added to the
// copy, and blank lines before NAME, which it refuses, become comments there.
#ifndef MPS_MPS_CHECK_H
#define MPS_MPS_CHECK_H

#include <CoinMpsIO.hpp>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace mps {

// CoinMpsIO splits longer lines; one to spare.
constexpr size_t kMaxLine = MAX_CARD_LENGTH - 3;
// Its name and value buffers.
constexpr size_t kMaxWord = COIN_MAX_FIELD_LENGTH - 1;

struct FileScan {
    int sense = 1;  // the file's OBJSENSE, 1 without one
    // Lines that CoinMpsIO gets in another form, in ascending order.
    std::vector<std::pair<long, std::string>> rewritten;
    long rhsBefore = 0;  // without an RHS section: the line an empty one goes before
    long endLine = 0;    // the ENDATA line; 0 without one
};

// Reads the whole file at path (a gzip file to its very end). False with a one-line reason
// in error when the file is refused or cannot be read; a nonzero *stop ends the reading.
bool scanFile(const std::string& path, FileScan& scan, std::string& error,
              const volatile int* stop = nullptr);

}  // namespace mps

#endif

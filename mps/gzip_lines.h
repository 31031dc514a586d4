// The lines of a model file, plain or gzip-compressed, cut where CoinMpsIO would cut them.
// Both the checks and the cleaned copy read the file through here, so they see the same lines
// with the same numbers. zlib's own reader drops whatever follows the compressed data without
// a word, which would turn a damaged or joined file into a shorter model; this one refuses it.
#ifndef MPS_GZIP_LINES_H
#define MPS_GZIP_LINES_H

#include <cstddef>
#include <functional>
#include <string>

namespace mps {

// Of a longer line, only the first kLineCap characters are kept, so a file without line
// breaks costs no more memory than that.
constexpr size_t kLineCap = 1 << 16;

// Gets each line (without its end) and its number from 1; returns false to stop.
using LineVisitor = std::function<bool(const std::string& line, long number)>;

// Calls visit for every line of the file at path. A line ends before the first control
// character other than a tab (a NUL included), as it does for CoinMpsIO. With toEnd, a gzip
// file is read to its end even when visit stops early, so that damage after the last line
// wanted is still found. A nonzero *stop (looked at between blocks) ends the reading.
// False with a one-line reason in error when the file cannot be read, is damaged, or the
// reading was stopped.
bool forEachLine(const std::string& path, std::string& error, const LineVisitor& visit,
                 bool toEnd = false, const volatile int* stop = nullptr);

// The reason forEachLine gives when *stop ended it.
std::string interruptedReading(const std::string& path);

}  // namespace mps

#endif

/*
 * Formats text in a stack buffer, or in a heap buffer when it is too long, and passes it to write
 * in one piece.
 */
#include "milp/text_sink.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace korvane {

void TextSink::printf(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    int len = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (len < 0) {
        va_end(again);
        return;
    }
    // The length leaves out the NUL: 511 characters fit, 512 do not.
    if (static_cast<size_t>(len) < sizeof small) {
        va_end(again);
        write(small);
        return;
    }
    std::vector<char> big(static_cast<size_t>(len) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    va_end(again);
    write(big.data());
}

}  // namespace korvane

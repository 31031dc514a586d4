// The checks every model file passes before CoinMpsIO reads it, and the cleaned copy it reads,
// on arbitrary bytes (plain or gzip) in this process. A refusal has a one-line reason; a copy
// holds only lines CoinMpsIO can take (no control characters, none too long) and is a fixed
// point: cleaned again, it passes and comes back byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mps/mps_model.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// The copy as text, or false with the reason.
bool Clean(const char* path, std::string& copy, std::string& error) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    FUZZ_CHECK(out != nullptr);
    int sense = 0;
    const bool ok = mps::cleanMpsFile(path, out, sense, error);
    std::fclose(out);
    copy.assign(text, size);
    std::free(text);
    if (ok) FUZZ_CHECK(sense == 1 || sense == -1);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemoryFile input("mps-in");
    static fuzz::MemoryFile again("mps-copy");
    input.Set(data, size);

    std::string copy, error;
    if (!Clean(input.path(), copy, error)) {
        FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
        return 0;
    }
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(!copy.empty() && copy.back() == '\n');
    size_t start = 0;
    while (start < copy.size()) {
        const size_t end = copy.find('\n', start);
        for (size_t k = start; k < end; ++k) {
            const unsigned char ch = static_cast<unsigned char>(copy[k]);
            FUZZ_CHECK(ch >= ' ' || ch == '\t');
        }
        FUZZ_CHECK(end - start <= 877);
        start = end + 1;
    }

    again.Set(reinterpret_cast<const uint8_t*>(copy.data()), copy.size());
    std::string second, secondError;
    FUZZ_CHECK(Clean(again.path(), second, secondError));
    FUZZ_CHECK(second == copy);
    return 0;
}

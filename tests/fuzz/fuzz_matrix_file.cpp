// ReadMatrix on arbitrary bytes. A table that reads must be symmetric with a zero diagonal and
// must read back unchanged after WriteMatrix.
#include <cstdint>
#include <string>

#include "matching/point_sets.h"
#include "tests/fuzz/fuzz_input.h"

namespace {
constexpr int64_t kMaxPoints = 1000;  // the table grows with the square
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemoryFile input("matrix-in");
    static fuzz::MemoryFile output("matrix-out");
    if (fuzz::LeadingCount(data, size) > kMaxPoints) return 0;
    input.Set(data, size);

    int32_t count = -1;
    std::string error;
    talvisk::DistanceMatrixPtr table(talvisk::ReadMatrix(&count, input.path(), &error));
    if (!table) {
        FUZZ_CHECK(!error.empty() && error.back() == '\n');
        FUZZ_CHECK(error.rfind("ReadMatrix: file ", 0) == 0);
        return 0;
    }
    const int32_t n = count;
    const int32_t* m = table.get();
    FUZZ_CHECK(n >= 0 && m[0] == n);
    for (int32_t i = 1; i <= n; ++i) {
        FUZZ_CHECK(m[i * n + i] == 0);
        for (int32_t j = i + 1; j <= n; ++j) FUZZ_CHECK(m[i * n + j] == m[j * n + i]);
    }

    FUZZ_CHECK(talvisk::WriteMatrix(m, output.path(), &error));
    int32_t again = -1;
    talvisk::DistanceMatrixPtr back(talvisk::ReadMatrix(&again, output.path(), &error));
    FUZZ_CHECK(back != nullptr && again == n);
    for (int32_t k = 0; k <= n * (n + 1); ++k) FUZZ_CHECK(back.get()[k] == m[k]);
    return 0;
}

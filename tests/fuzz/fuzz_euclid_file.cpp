// ReadEuclid on arbitrary bytes. A set that reads must read back unchanged after WriteEuclid,
// and its distances must agree with each other and with a wide-precision reference.
#include <cmath>
#include <cstdint>
#include <string>

#include "matching/point_sets.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using talvisk::PointEntry;

// Inputs whose leading count exceeds this are skipped before ReadEuclid sees them.
constexpr int64_t kMaxPoints = 200000;
constexpr int32_t kMaxPairs = 64;  // points whose pairs are all checked

void CheckDistances(const PointEntry* points, int32_t i, int32_t j) {
    // Widened before subtracting, so the difference cannot overflow a narrower coordinate type.
    const int64_t dx = int64_t{points[i].xpos} - points[j].xpos;
    const int64_t dy = int64_t{points[i].ypos} - points[j].ypos;
    // The products are taken in long double because the square of a wide difference may not fit in
    // int64_t.
    const long double s = static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy;
    const int32_t squared = talvisk::SquaredDistance(points, i, j);
    const int32_t ceiling = talvisk::IntCeilDistance(points, i, j);
    const int32_t real = talvisk::RealCeilDistance(points, i, j);
    FUZZ_CHECK(squared == talvisk::SquaredDistance(points, j, i));
    FUZZ_CHECK(ceiling == talvisk::IntCeilDistance(points, j, i));
    FUZZ_CHECK(real == talvisk::RealCeilDistance(points, j, i));
    // Up to INT32_MAX the squared distance must be exact and both ceilings equal; above it
    // SquaredDistance must saturate, and the ceilings need only be symmetric and non-negative.
    if (s <= INT32_MAX) {
        FUZZ_CHECK(squared == static_cast<int32_t>(s));
        FUZZ_CHECK(ceiling == real);
        // The smallest r with r*r >= s.
        FUZZ_CHECK(int64_t{ceiling} * ceiling >= static_cast<int64_t>(s));
        // For s = 5 the ceiling is 3, since 9 >= 5 and 4 < 5. Coincident points, including i == j,
        // give 0, which has no smaller root to test. The products are 64-bit because near the
        // limit the root is 46341, whose square exceeds INT32_MAX.
        FUZZ_CHECK(ceiling == 0 || int64_t{ceiling - 1} * (ceiling - 1) < static_cast<int64_t>(s));
    } else {
        FUZZ_CHECK(squared == INT32_MAX);
    }
    FUZZ_CHECK(ceiling >= 0 && real >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemoryFile input("euclid-in");
    static fuzz::MemoryFile output("euclid-out");
    if (fuzz::LeadingCount(data, size) > kMaxPoints) return 0;
    input.Set(data, size);

    // Starts at -1 so that a successful read that leaves the count unset fails the check below.
    int32_t count = -1;
    std::string error;
    talvisk::PointSetPtr points(talvisk::ReadEuclid(&count, input.path(), &error));
    if (!points) {
        FUZZ_CHECK(!error.empty() && error.back() == '\n');
        FUZZ_CHECK(error.rfind("ReadEuclid: file ", 0) == 0);
        return 0;
    }
    // Entry 0 is a header with the count in xpos; the points are entries 1 to count.
    FUZZ_CHECK(count >= 0 && points.get()[0].xpos == count);
    const int32_t pairs = count < kMaxPairs ? count : kMaxPairs;
    for (int32_t i = 1; i <= pairs; ++i)
        for (int32_t j = i; j <= pairs; ++j) CheckDistances(points.get(), i, j);

    FUZZ_CHECK(talvisk::WriteEuclid(points.get(), output.path(), &error));
    int32_t again = -1;
    talvisk::PointSetPtr back(talvisk::ReadEuclid(&again, output.path(), &error));
    FUZZ_CHECK(back != nullptr && again == count);
    // Every point is compared here, not just those within kMaxPairs.
    for (int32_t i = 1; i <= count; ++i) {
        FUZZ_CHECK(back.get()[i].xpos == points.get()[i].xpos);
        FUZZ_CHECK(back.get()[i].ypos == points.get()[i].ypos);
    }
    return 0;
}

/*
 * Builds point sets and symmetric distance tables as flat heap arrays, moves them between memory
 * and text files, and computes distances between two points. Element 0 of either array carries n,
 * so the writers and later users need no separate size. A reader opens the file, parses the
 * header, compares the file's length with what n demands, and only then allocates and fills the
 * table, which a smart pointer owns until the last value is in. The public readers and writers run
 * their bodies inside WithoutThrowing, which receives the result to give on failure. The distance
 * functions share one exact 64-bit difference step, except the floating-point one.
 */
#include "matching/point_sets.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "matching/text_io.h"

namespace talvisk {

namespace {

constexpr int32_t kMaxDistance = std::numeric_limits<int32_t>::max();

// n * (n + 1) + 1 elements, exact in 64 bits for every 32-bit n.
uint64_t MatrixElements(int32_t n) {
    // The last index in use is n * n + n, hence the final + 1: n = 3 takes 13 elements, 0 to 12.
    return static_cast<uint64_t>(n) * (static_cast<uint64_t>(n) + 1) + 1;
}

// Points count from 1, so row 1 starts at n + 1: with n = 3, (1, 1) is element 4 and (3, 3) is
// element 12. Elements 1 to n belong to no pair. Widening before the multiplication keeps large n
// from overflowing 32 bits.
inline size_t Element(int32_t n, int32_t i, int32_t j) {
    return static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j);
}

// Callers pass differences of two 32-bit values, so the negation cannot overflow.
uint64_t Magnitude(int64_t value) { return static_cast<uint64_t>(value < 0 ? -value : value); }

// |dx| and |dy| of points i and j, exact: each fits in 32 unsigned bits.
void Differences(const PointEntry* points, int32_t i, int32_t j, uint64_t* ux, uint64_t* uy) {
    *ux = Magnitude(int64_t{points[i].xpos} - points[j].xpos);
    *uy = Magnitude(int64_t{points[i].ypos} - points[j].ypos);
}

// dx*dx + dy*dy when it stays below 2^63, else false.
bool SquaredSum(uint64_t ux, uint64_t uy, uint64_t* s) {
    // With both below 2^31 each square stays below 2^62. A larger difference alone already puts
    // the distance past INT32_MAX, so callers may saturate on false without losing a representable
    // result.
    if (ux >= (uint64_t{1} << 31) || uy >= (uint64_t{1} << 31)) return false;
    *s = ux * ux + uy * uy;
    return true;
}

}  // namespace

PointSet CreatePointSet(int32_t n) {
    if (n < 0) return nullptr;
    // Adding in 64 bits keeps n = INT32_MAX from overflowing.
    const uint64_t entries = static_cast<uint64_t>(n) + 1;
    // Asked before calloc, which may grant address space that the machine cannot back with memory.
    if (!TableFitsInMemory(entries, sizeof(PointEntry))) return nullptr;
    auto* points =
        static_cast<PointEntry*>(std::calloc(static_cast<size_t>(entries), sizeof(PointEntry)));
    if (points == nullptr) return nullptr;
    points[0].xpos = n;
    return points;
}

DistanceMatrix CreateDistanceMatrix(int32_t n) {
    if (n < 0) return nullptr;
    const uint64_t elements = MatrixElements(n);
    if (!TableFitsInMemory(elements, sizeof(int32_t))) return nullptr;
    // calloc: the diagonal is 0, and so is every other entry until it is set.
    auto* matrix =
        static_cast<int32_t*>(std::calloc(static_cast<size_t>(elements), sizeof(int32_t)));
    if (matrix == nullptr) return nullptr;
    matrix[0] = n;
    return matrix;
}

void ReleasePointSet(PointSet points) { std::free(points); }

void ReleaseDistanceMatrix(DistanceMatrix matrix) { std::free(matrix); }

namespace {

PointSet ReadEuclidBody(int32_t* count, const char* name, std::string* error,
                        const volatile int* stop) {
    TextStream stream = TextStream::OpenInput(name);
    if (RefuseUnopened(stream, kPointFile.reader, name, error)) return nullptr;
    TextReader in(stream, stop);
    FileHeader header;
    if (!ReadFileHeader(&in, kPointFile, name, count, &header, error)) return nullptr;
    // The shortest record, "1 2" and a line break, is 4 bytes, and the last break may be absent: n
    // = 3 needs at least 11 bytes. The test for n > 0 keeps the unsigned 4 * n - 1 from wrapping.
    const int32_t n = header.n;
    // A point record is two numbers: at least 4 bytes with its line break.
    if (n > 0 && RefuseShortFile(stream, kPointFile, name, header,
                                 (static_cast<uint64_t>(n) + 1) * sizeof(PointEntry),
                                 4 * static_cast<uint64_t>(n) - 1, error)) {
        return nullptr;
    }
    // Owned here so that every early return below frees the partly filled set.
    PointSetPtr points(CreatePointSet(n));
    if (!points) {
        *error = FileFault(kPointFile.reader, name, header.line,
                           "not enough memory for " + std::to_string(n) + " points");
        return nullptr;
    }
    for (int32_t i = 1; i <= n; ++i) {
        int32_t point[2];
        const TextReader::Status status = in.ReadRecord(point);
        if (status != TextReader::Status::kOk) {
            *error = FileFault(kPointFile.reader, name, in.line(), Describe(status));
            return nullptr;
        }
        points.get()[i] = PointEntry{point[0], point[1]};
    }
    return points.release();
}

}  // namespace

PointSet ReadEuclid(int32_t* count, const char* name, std::string* error,
                    const volatile int* stop) {
    // The body builds strings, which can throw when memory is short.
    return WithoutThrowing<PointSet>(kPointFile.reader, error, nullptr, [&](std::string* message) {
        return ReadEuclidBody(count, name, message, stop);
    });
}

namespace {

bool WriteEuclidBody(const PointEntry* points, const char* name, std::string* error) {
    return WriteTypedFile(kPointFile, name, error, [points](TextWriter* out) {
        const int32_t n = points[0].xpos;
        WriteFileHeader(out, kPointFile, n, 0);
        for (int32_t i = 1; i <= n; ++i) {
            out->Int(points[i].xpos);
            out->Char(' ');
            out->Int(points[i].ypos);
            out->Char('\n');
        }
    });
}

}  // namespace

bool WriteEuclid(const PointEntry* points, const char* name, std::string* error) {
    return WithoutThrowing<bool>(kPointFile.writer, error, false, [&](std::string* message) {
        return WriteEuclidBody(points, name, message);
    });
}

namespace {

DistanceMatrix ReadMatrixBody(int32_t* count, const char* name, std::string* error,
                              const volatile int* stop) {
    TextStream stream = TextStream::OpenInput(name);
    if (RefuseUnopened(stream, kMatrixFile.reader, name, error)) return nullptr;
    TextReader in(stream, stop);
    FileHeader header;
    if (!ReadFileHeader(&in, kMatrixFile, name, count, &header, error)) return nullptr;
    // For n = 4 this is 6 values, at least 11 bytes as the last needs no separator. With n of 0 or
    // 1 there are none, and the length check is skipped because 2 * 0 - 1 would wrap.
    const int32_t n = header.n;
    // The n(n-1)/2 values need at least two bytes each, a blank or line break included.
    const uint64_t values = static_cast<uint64_t>(n) * static_cast<uint64_t>(n > 0 ? n - 1 : 0) / 2;
    if (values > 0 && RefuseShortFile(stream, kMatrixFile, name, header,
                                      MatrixElements(n) * sizeof(int32_t), 2 * values - 1, error)) {
        return nullptr;
    }
    DistanceMatrixPtr table(CreateDistanceMatrix(n));
    if (!table) {
        *error = FileFault(kMatrixFile.reader, name, header.line,
                           "not enough memory for a table of " + std::to_string(n) + " points");
        return nullptr;
    }
    int32_t* matrix = table.get();
    // The file holds only the part above the diagonal: for n = 3, row 1 gives the distances to 2
    // and 3, and row 2 the one to 3. Each value is stored twice to make the table symmetric; the
    // diagonal keeps its zeros from calloc.
    for (int32_t i = 1; i < n; ++i) {
        for (int32_t j = i + 1; j <= n; ++j) {
            int32_t value = 0;
            const TextReader::Status status = in.ReadInt(&value);
            if (status != TextReader::Status::kOk) {
                *error = FileFault(kMatrixFile.reader, name, in.line(), Describe(status));
                return nullptr;
            }
            matrix[Element(n, i, j)] = value;
            matrix[Element(n, j, i)] = value;
        }
        // Drops whatever follows the row's last value, so the next row starts on a fresh line.
        in.SkipLine();
    }
    return table.release();
}

}  // namespace

DistanceMatrix ReadMatrix(int32_t* count, const char* name, std::string* error,
                          const volatile int* stop) {
    return WithoutThrowing<DistanceMatrix>(
        kMatrixFile.reader, error, nullptr,
        [&](std::string* message) { return ReadMatrixBody(count, name, message, stop); });
}

namespace {

bool WriteMatrixBody(const int32_t* matrix, const char* name, std::string* error) {
    return WriteTypedFile(kMatrixFile, name, error, [matrix](TextWriter* out) {
        const int32_t n = matrix[0];
        WriteFileHeader(out, kMatrixFile, n, 0);
        // Mirrors the reader's loops: the lower half and the diagonal are not written, and n = 1
        // gives a header alone.
        for (int32_t i = 1; i < n; ++i) {
            for (int32_t j = i + 1; j <= n; ++j) {
                out->Int(matrix[Element(n, i, j)]);
                out->Char(' ');
            }
            out->Char('\n');
        }
    });
}

}  // namespace

bool WriteMatrix(const int32_t* matrix, const char* name, std::string* error) {
    return WithoutThrowing<bool>(kMatrixFile.writer, error, false, [&](std::string* message) {
        return WriteMatrixBody(matrix, name, message);
    });
}

int32_t IntCeilDistance(const PointEntry* points, int32_t i, int32_t j) {
    uint64_t ux = 0;
    uint64_t uy = 0;
    Differences(points, i, j, &ux, &uy);
    uint64_t s64 = 0;
    if (!SquaredSum(ux, uy, &s64)) return kMaxDistance;
    if (s64 <= static_cast<uint64_t>(kMaxDistance)) {
        // Four integer Newton steps from |dx| + |dy|, which is never below the root.
        const auto s = static_cast<int32_t>(s64);
        // Equal points would start the iteration at r = 0 and divide by it.
        if (s == 0) return 0;
        auto r = static_cast<int32_t>(ux + uy);
        // The step count is fixed because the iteration may alternate instead of settling: for dx
        // = dy = 2, s = 8 and r runs 4, 3, 2, 3, 2. Either value serves, since the next line
        // raises 2 to 3 and leaves 3 alone.
        for (int step = 0; step < 4; ++step) r = (r + s / r) >> 1;
        // The square is taken in 64 bits because 46341 * 46341 already exceeds INT32_MAX.
        if (int64_t{r} * r < s) ++r;
        return r;
    }
    // Beyond 32 bits: the same iteration in 64 bits, run to its fixed point, then saturated.
    uint64_t r = ux + uy;
    // Starting at or above the root, r falls until it is the root rounded down. For dx = 50000 and
    // dy = 1 it goes from 50001 to 50000, and the correction after the loop gives 50001.
    for (;;) {
        const uint64_t next = (r + s64 / r) >> 1;
        if (next >= r) break;
        r = next;
    }
    if (r * r < s64) ++r;
    return r > static_cast<uint64_t>(kMaxDistance) ? kMaxDistance : static_cast<int32_t>(r);
}

// The differences are exact in a double, but large squares are rounded, so far points can come out
// one below IntCeilDistance: dx = 1000000000 and dy = 1 give 1000000000 here and 1000000001 there.
int32_t RealCeilDistance(const PointEntry* points, int32_t i, int32_t j) {
    const double dx = static_cast<double>(points[i].xpos) - static_cast<double>(points[j].xpos);
    const double dy = static_cast<double>(points[i].ypos) - static_cast<double>(points[j].ypos);
    const double d = std::sqrt(dx * dx + dy * dy);
    // A distance that would not fit the 32-bit result saturates.
    if (d >= static_cast<double>(kMaxDistance)) return kMaxDistance;
    // d is below INT32_MAX here, so the conversion is defined and k + 1 still fits.
    const auto k = static_cast<int32_t>(d);
    // A root within 1e-9 above an integer counts as that integer; dx = dy = 1 gives 1.41 and so 2.
    return d - k <= 1e-9 ? k : k + 1;
}

int32_t SquaredDistance(const PointEntry* points, int32_t i, int32_t j) {
    uint64_t ux = 0;
    uint64_t uy = 0;
    Differences(points, i, j, &ux, &uy);
    uint64_t s = 0;
    // s is set only when SquaredSum succeeds, so it must be tested second. For example, dx = dy =
    // 40000 sums to 3200000000 and saturates.
    if (!SquaredSum(ux, uy, &s) || s > static_cast<uint64_t>(kMaxDistance)) return kMaxDistance;
    return static_cast<int32_t>(s);
}

}  // namespace talvisk

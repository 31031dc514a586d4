// Point sets in the plane (files of type E), symmetric distance tables (type M), and the
// distances between two points of a set.
#ifndef MATCHING_POINT_SETS_H
#define MATCHING_POINT_SETS_H

#include <cstdint>
#include <memory>
#include <string>

namespace talvisk {

// Entry 0: {n, unused}; entry i (1..n): {xpos, ypos}.
struct PointEntry {
    int32_t xpos;
    int32_t ypos;
};
using PointSet = PointEntry*;

// n * (n + 1) + 1 integers: element 0 holds n, the distance of i and j is element i * n + j.
using DistanceMatrix = int32_t*;

PointSet CreatePointSet(int32_t n);                 // null when n < 0 or no memory
DistanceMatrix CreateDistanceMatrix(int32_t n);     // zero diagonal; null when n < 0 or no memory
void ReleasePointSet(PointSet points);              // null is ignored
void ReleaseDistanceMatrix(DistanceMatrix matrix);  // null is ignored

// Readers and writers report failures as ReadGraph does (see graph_file.h), and the readers
// refuse a name that is not a regular file and watch stop as ReadGraph does.
PointSet ReadEuclid(int32_t* count, const char* name, std::string* error,
                    const volatile int* stop = nullptr);
bool WriteEuclid(const PointEntry* points, const char* name, std::string* error);
DistanceMatrix ReadMatrix(int32_t* count, const char* name, std::string* error,
                          const volatile int* stop = nullptr);
bool WriteMatrix(const int32_t* matrix, const char* name, std::string* error);

// Distances of points i and j. Results that do not fit in 32 bits saturate at INT32_MAX:
// SquaredDistance when dx*dx + dy*dy exceeds it, the two ceilings when the distance does.
// Below that, IntCeilDistance is exact for every pair (its four-step integer iteration covers
// all squared distances that fit in 32 bits; larger ones are resolved in 64 bits).
int32_t IntCeilDistance(const PointEntry* points, int32_t i, int32_t j);
int32_t RealCeilDistance(const PointEntry* points, int32_t i, int32_t j);
int32_t SquaredDistance(const PointEntry* points, int32_t i, int32_t j);

struct PointSetDeleter {
    void operator()(PointEntry* p) const { ReleasePointSet(p); }
};
struct DistanceMatrixDeleter {
    void operator()(int32_t* m) const { ReleaseDistanceMatrix(m); }
};
using PointSetPtr = std::unique_ptr<PointEntry, PointSetDeleter>;
using DistanceMatrixPtr = std::unique_ptr<int32_t, DistanceMatrixDeleter>;

}  // namespace talvisk

#endif

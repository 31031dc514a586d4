// The problem one korvane call assembles, hands to the listing and the packing, and solves.
#ifndef MILP_MILP_PROBLEM_H
#define MILP_MILP_PROBLEM_H

#include <cstdint>

namespace korvane {

// Members in their fixed order. Pointers are either borrowed from the host's inputs (never
// written, never released), own buffers from the host allocator (released before the call
// returns), or, for the out_ members, the data of the host's outputs.
struct MilpProblem {
    int32_t sense = 0;   // 1 minimise, -1 maximise
    int32_t ncols = 0;   // n
    int32_t nrows = 0;   // m
    int32_t nstart = 0;  // k
    const double* cost = nullptr;
    const double* matval = nullptr;
    const int32_t* matbeg = nullptr;
    const int32_t* matcnt = nullptr;
    const int32_t* matind = nullptr;
    const double* rhs = nullptr;
    const char* rowsense = nullptr;  // m letters and a NUL
    const double* lb = nullptr;
    const double* ub = nullptr;
    const double* rngval = nullptr;
    const char* coltype = nullptr;      // n letters and a NUL
    const int32_t* startind = nullptr;  // 0-based columns
    const double* startval = nullptr;   // null when X0I came without X0
    int32_t verbose = 0;
    double* out_status = nullptr;
    double* out_iter = nullptr;
    double* out_x = nullptr;
    double* out_objval = nullptr;
    double* out_slack = nullptr;
    int32_t save = 0;
    int32_t nintpar = 0;
    const double* intpar_id = nullptr;
    const double* intpar_val = nullptr;
    int32_t ndoublepar = 0;
    const double* dblpar_id = nullptr;
    const double* dblpar_val = nullptr;
};

}  // namespace korvane

#endif

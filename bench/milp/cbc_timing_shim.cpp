// Preloaded into the host process: times CBC's driver (CbcMain0 + CbcMain1) inside each
// korvane call, so the harness can split a call into the solve and everything around it.
// One line per solve, "<seconds>\n", appended to the file named by KORVANE_CBC_TIMES; with
// KORVANE_CBC_SPANS set, also "<start> <end>\n" there, in seconds since the epoch (the wall
// clock, which Octave's time() reads too), so a caller can split what lies before and after.
// KORVANE_CBC_EXTRA="-arg value ..." puts CBC arguments to try right after the program name,
// where korvane's own defaults go: every argument korvane derives from the parameters follows
// and overrides them, as in a tuned default.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

class CbcModel;
class CbcSolverUsefulData;

namespace {

using Main0 = int (*)(CbcModel&, CbcSolverUsefulData&);
using Main1 = int (*)(int, const char**, CbcModel&, int (*)(CbcModel*, int), CbcSolverUsefulData&);

double setupSeconds = 0;
double driverStart = 0;  // epoch seconds when CbcMain0 was entered

double now() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

double epoch() {
    using clock = std::chrono::system_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

void append(const char* variable, const char* format, double a, double b) {
    if (const char* path = std::getenv(variable)) {
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, format, a, b);
            std::fclose(f);
        }
    }
}

void* next(const char* mangled) {
    void* f = dlsym(RTLD_NEXT, mangled);
    if (!f) {
        std::fprintf(stderr, "cbc_timing_shim: %s not found\n", mangled);
        std::abort();
    }
    return f;
}

}  // namespace

int CbcMain0(CbcModel& model, CbcSolverUsefulData& data) {
    static Main0 real =
        reinterpret_cast<Main0>(next("_Z8CbcMain0R8CbcModelR19CbcSolverUsefulData"));
    driverStart = epoch();
    double start = now();
    int rc = real(model, data);
    setupSeconds = now() - start;
    return rc;
}

int CbcMain1(int argc, const char** argv, CbcModel& model, int (*callBack)(CbcModel*, int),
             CbcSolverUsefulData& data) {
    static Main1 real =
        reinterpret_cast<Main1>(next("_Z8CbcMain1iPPKcR8CbcModelPFiPS2_iER19CbcSolverUsefulData"));
    std::vector<std::string> extra;
    if (const char* text = std::getenv("KORVANE_CBC_EXTRA")) {
        std::istringstream in(text);
        for (std::string word; in >> word;) extra.push_back(word);
    }
    std::vector<const char*> args(argv, argv + argc);
    for (size_t i = 0; i < extra.size() && argc > 0; ++i)
        args.insert(args.begin() + 1 + i, extra[i].c_str());
    double start = now();
    int rc = real(static_cast<int>(args.size()), args.data(), model, callBack, data);
    double seconds = now() - start + setupSeconds;
    setupSeconds = 0;
    append("KORVANE_CBC_TIMES", "%.9f\n", seconds, 0);
    append("KORVANE_CBC_SPANS", "%.6f %.6f\n", driverStart, epoch());
    return rc;
}

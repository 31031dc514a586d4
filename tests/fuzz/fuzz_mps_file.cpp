// readMpsModel on arbitrary bytes. It must refuse with a reason or deliver a model whose parts
// agree with each other, in the form korvane takes.
#include <cmath>
#include <cstdint>
#include <string>

#include "mps/mps_model.h"
#include "tests/fuzz/fuzz_input.h"

// Feeds the input to readMpsModel through a reusable in-memory file and checks the resulting model
// as a compressed-column matrix with bounds and types. Sizes are checked first, because the loops
// over columns and rows index the arrays on the strength of those checks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemoryFile input("mps-in");
    input.Set(data, size);

    mps::MpsModel model;
    std::string error;
    if (!mps::readMpsModel(input.path(), model, error)) {
        FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
        // A refusal must leave no half-filled model behind for a caller to use by mistake.
        FUZZ_CHECK(model.nrows == 0 && model.ncols == 0 && model.value.empty());
        return 0;
    }
    const auto n = static_cast<size_t>(model.ncols);
    const auto m = static_cast<size_t>(model.nrows);
    FUZZ_CHECK(model.ncols >= 0 && model.nrows >= 0);
    FUZZ_CHECK(model.sense == 1 || model.sense == -1);
    FUZZ_CHECK(model.c.size() == n && model.lb.size() == n && model.ub.size() == n);
    // The extra entry closes the last column: column j occupies colStart[j] up to colStart[j + 1],
    // so starts {0, 2, 2} mean two entries, then none.
    FUZZ_CHECK(model.vartype.size() == n && model.colStart.size() == n + 1);
    FUZZ_CHECK(model.b.size() == m && model.ctype.size() == m && model.rangevar.size() == m);
    FUZZ_CHECK(model.colStart[0] == 0);
    FUZZ_CHECK(static_cast<size_t>(model.colStart[n]) == model.rowIndex.size());
    FUZZ_CHECK(model.rowIndex.size() == model.value.size());
    for (size_t j = 0; j < n; ++j) {
        FUZZ_CHECK(model.colStart[j] <= model.colStart[j + 1]);
        for (int64_t e = model.colStart[j]; e < model.colStart[j + 1]; ++e) {
            FUZZ_CHECK(model.rowIndex[e] >= 0 && model.rowIndex[e] < model.nrows);
            // The first entry of a column has no predecessor in it, so only later ones must have a
            // larger row index; this also rules out duplicates.
            FUZZ_CHECK(e == model.colStart[j] || model.rowIndex[e] > model.rowIndex[e - 1]);
            FUZZ_CHECK(model.value[e] != 0);
        }
        const char t = model.vartype[j];
        FUZZ_CHECK(t == 'C' || t == 'B' || t == 'I');
        if (t == 'B') FUZZ_CHECK(model.lb[j] == 0 && model.ub[j] == 1);
        FUZZ_CHECK(!std::isnan(model.lb[j]) && !std::isnan(model.ub[j]));
    }
    for (size_t i = 0; i < m; ++i) {
        const char s = model.ctype[i];
        FUZZ_CHECK(s == 'E' || s == 'L' || s == 'G' || s == 'R');
        // A range is nonnegative and may be nonzero only on an R row.
        FUZZ_CHECK(model.rangevar[i] >= 0 && (s == 'R' || model.rangevar[i] == 0));
    }
    return 0;
}

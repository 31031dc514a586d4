// Small model files written to a scratch folder for the reader's tests, and korvane's reading
// of its row letters as row bounds.
#ifndef TESTS_MPS_MPS_FILES_H
#define TESTS_MPS_MPS_FILES_H

#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <utility>

#include "mps/mps_model.h"
#include "tests/support/row_interval.h"
#include "tests/support/scratch_folder.h"

namespace mpstest {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A scratch folder removed with everything in it at the end of the test.
class ScratchDir : public testsupport::ScratchFolder {
  public:
    ScratchDir() : ScratchFolder("mps_test") {}
    std::string writeGzip(const std::string& name, const std::string& text) const {
        const std::string p = file(name);
        gzFile f = gzopen(p.c_str(), "wb");
        gzwrite(f, text.data(), static_cast<unsigned>(text.size()));
        gzclose(f);
        return p;
    }
};

// Row i's interval [lower, upper] as korvane reads CTYPE, B and RANGEVAR.
inline std::pair<double, double> korvaneRowBounds(const mps::MpsModel& m, size_t i) {
    return testsupport::rowInterval(m.ctype[i], m.b[i], m.rangevar[i]);
}

}  // namespace mpstest

#endif

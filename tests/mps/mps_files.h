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

namespace mpstest {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A scratch folder removed with everything in it at the end of the test.
class ScratchDir {
  public:
    ScratchDir() {
        char templ[] = "/tmp/mps_test_XXXXXX";
        const char* made = ::mkdtemp(templ);
        path_ = made ? made : "/tmp";
    }
    ~ScratchDir() {
        if (path_ != "/tmp") std::system(("rm -rf '" + path_ + "'").c_str());
    }
    std::string write(const std::string& name, const std::string& text) const {
        const std::string p = path_ + "/" + name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::string writeGzip(const std::string& name, const std::string& text) const {
        const std::string p = path_ + "/" + name;
        gzFile f = gzopen(p.c_str(), "wb");
        gzwrite(f, text.data(), static_cast<unsigned>(text.size()));
        gzclose(f);
        return p;
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Row i's interval [lower, upper] as korvane reads CTYPE, B and RANGEVAR.
inline std::pair<double, double> korvaneRowBounds(const mps::MpsModel& m, size_t i) {
    const double b = m.b[i];
    switch (m.ctype[i]) {
        case 'E':
            return {b, b};
        case 'L':
            return {-kInf, b};
        case 'G':
            return {b, kInf};
        default: {
            const double r = m.rangevar[i];
            return r >= 0 ? std::make_pair(b, b + r) : std::make_pair(b + r, b);
        }
    }
}

}  // namespace mpstest

#endif

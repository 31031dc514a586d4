// The reading as a whole: the file is checked and copied in this process, and CoinMpsIO reads
// the copy in a child process of its own, so that a file it crashes on, or cannot finish,
// ends the child and not the host.
#include "mps/mps_model.h"

#include <sys/stat.h>

#include <CoinError.hpp>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "mps/clean_copy.h"
#include "mps/coin_reader.h"
#include "mps/file_messages.h"
#include "mps/gzip_lines.h"
#include "mps/model_serialiser.h"
#include "mps/mps_check.h"
#include "process/child_process.h"

namespace mps {

namespace {

// The file itself, or the file with ".gz" added when only that exists.
bool resolvePath(const std::string& filename, std::string& path, std::string& error) {
    if (filename.empty()) {
        error = "the file name is empty";
        return false;
    }
    struct stat st;
    if (::stat(filename.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            error = quoted(filename) + " is not a file";
            return false;
        }
        path = filename;
    } else {
        const int why = errno;
        const std::string gz = filename + ".gz";
        if (::stat(gz.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            path = gz;
        } else {
            error = "cannot open " + quoted(filename) + ": " + std::strerror(why);
            return false;
        }
    }
    // CoinMpsIO reads standard input for these names.
    if (path == "-" || path == "stdin") path = "./" + path;
    return true;
}

// Called in a catch block: the reason for the exception being handled, about the file called
// name. Anything that is not a std::exception goes on up.
std::string reasonForException(const std::string& name) {
    try {
        throw;
    } catch (const CoinError& e) {
        return quoted(name) + ": " + e.message();
    } catch (const std::bad_alloc&) {
        return quoted(name) + ": out of memory";
    } catch (const std::exception& e) {
        return quoted(name) + ": " + e.what();
    }
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

bool readResolved(const std::string& path, const ReadControl& control, MpsModel& model,
                  std::string& error) {
    FileScan scan;
    if (!scanFile(path, scan, error, control.stop)) return false;
    CleanCopy copy;
    if (!copy.write(path, scan, error, control.stop)) return false;

    const double limit =
        control.timeLimitSeconds > 0 ? control.timeLimitSeconds : defaultTimeLimit(copy.bytes());
    const auto start = std::chrono::steady_clock::now();
    bool interrupted = false;
    proc::ChildWatch watch;
    watch.stopRequested = [&] {
        interrupted = control.stop && *control.stop != 0;
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        return interrupted || spent.count() > limit;
    };
    const proc::ChildOutcome child = proc::runInChild(
        [&](proc::ChildChannel&) {
            MpsModel read;
            std::string why;
            bool ok = false;
            try {
                ok = readWithCoinMpsIO(copy, path, scan.sense, read, why);
            } catch (...) {
                why = reasonForException(path);
            }
            return packReading(ok, read, why);
        },
        watch);
    if (child.stopped) {
        error = interrupted ? interruptedReading(path)
                            : quoted(path) + " could not be read: the MPS reader did not finish " +
                                  "within " + secondsText(limit) + " s";
        return false;
    }
    if (!child.finished) {
        error = quoted(path) + " could not be read: the MPS reader failed on it (" + child.failure +
                ")";
        return false;
    }
    bool ok = false;
    if (!unpackReading(child.result, ok, model, error)) {
        error = quoted(path) + " could not be read: the MPS reader's result was incomplete";
        return false;
    }
    return ok;
}

}  // namespace

double defaultTimeLimit(uint64_t copyBytes) {
    return 60 + std::ceil(static_cast<double>(copyBytes) / (1 << 20));
}

bool cleanMpsFile(const std::string& path, std::FILE* out, int& sense, std::string& error) {
    error.clear();
    sense = 1;
    try {
        FileScan scan;
        if (!scanFile(path, scan, error)) return false;
        sense = scan.sense;
        return writeCleanCopy(path, scan, out, error);
    } catch (const std::bad_alloc&) {
        error = quoted(path) + ": out of memory";
    }
    return false;
}

bool readMpsModel(const std::string& filename, MpsModel& model, std::string& error,
                  const ReadControl& control) {
    model = MpsModel();
    error.clear();
    std::string path;
    bool ok = false;
    try {
        ok = resolvePath(filename, path, error) && readResolved(path, control, model, error);
    } catch (...) {
        error = reasonForException(filename);
    }
    if (!ok) {
        model = MpsModel();
        if (error.empty()) error = quoted(filename) + ": cannot be read";
    }
    return ok;
}

}  // namespace mps

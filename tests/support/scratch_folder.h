// Scratch folders for tests: made under /tmp with a name of their own, removed with
// everything in them when their owner goes.
#ifndef TESTS_SUPPORT_SCRATCH_FOLDER_H
#define TESTS_SUPPORT_SCRATCH_FOLDER_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

// A test cannot go on without its folder: a failure here ends the run loudly.
[[noreturn]] inline void scratchFailed(const char* what, const std::string& path) {
    std::fprintf(stderr, "scratch folder: cannot %s %s\n", what, path.c_str());
    std::abort();
}

class ScratchFolder {
  public:
    // /tmp/<stem>_XXXXXX.
    explicit ScratchFolder(const std::string& stem) : path_("/tmp/" + stem + "_XXXXXX") {
        if (mkdtemp(path_.data()) == nullptr) scratchFailed("make", path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes text, byte for byte, into the file of that name and returns its path.
    std::string write(const std::string& name, const std::string& text) const {
        const std::string p = file(name);
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

  private:
    std::string path_;
};

// While it lives, the process works in a scratch folder of its own (for code that writes to
// the current folder); the folder it worked in before comes back first.
class ScratchWorkingFolder {
  public:
    explicit ScratchWorkingFolder(const std::string& stem) : folder_(stem) {
        std::error_code ec;
        previous_ = std::filesystem::current_path(ec);
        if (ec || chdir(folder_.path().c_str()) != 0) scratchFailed("enter", folder_.path());
    }
    ~ScratchWorkingFolder() {
        if (chdir(previous_.c_str()) != 0) scratchFailed("return to", previous_);
    }
    const std::string& path() const { return folder_.path(); }

  private:
    ScratchFolder folder_;
    std::string previous_;
};

// The whole file, byte for byte; empty when it cannot be read.
inline std::string fileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport

#endif

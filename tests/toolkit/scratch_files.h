// Scratch files for the reader and writer tests, in a folder of their own per process.
#ifndef TESTS_TOOLKIT_SCRATCH_FILES_H
#define TESTS_TOOLKIT_SCRATCH_FILES_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace toolkit_test {

// Made on first use, removed with everything in it when the process ends.
inline const std::string& ScratchFolder() {
    struct Folder {
        std::string path;
        Folder() : path("/tmp/toolkit_tests_XXXXXX") {
            if (mkdtemp(path.data()) == nullptr) std::abort();
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

// Writes text into a scratch file and returns its path.
inline std::string Scratch(const std::string& file, const std::string& text) {
    const std::string path = ScratchFolder() + "/" + file;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

inline std::string ScratchPath(const std::string& file) { return ScratchFolder() + "/" + file; }

inline std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces every "%s" in text with name, as the toolkit's messages do.
inline std::string WithName(std::string text, const std::string& name) {
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at)) {
        text.replace(at, 2, name);
        at += name.size();
    }
    return text;
}

}  // namespace toolkit_test

#endif

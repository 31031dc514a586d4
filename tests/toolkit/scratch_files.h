// Scratch files for the reader and writer tests, in a folder of their own per process.
#ifndef TESTS_TOOLKIT_SCRATCH_FILES_H
#define TESTS_TOOLKIT_SCRATCH_FILES_H

#include <string>

#include "tests/support/scratch_folder.h"

namespace toolkit_test {

// Made on first use, removed with everything in it when the process ends.
inline const testsupport::ScratchFolder& Folder() {
    static const testsupport::ScratchFolder folder("toolkit_tests");
    return folder;
}

inline const std::string& ScratchFolder() { return Folder().path(); }

// Writes text into a scratch file and returns its path.
inline std::string Scratch(const std::string& file, const std::string& text) {
    return Folder().write(file, text);
}

inline std::string ScratchPath(const std::string& file) { return Folder().file(file); }

inline std::string Contents(const std::string& path) { return testsupport::fileContents(path); }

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

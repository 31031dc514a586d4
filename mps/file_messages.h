// Pieces of the reader's one-line messages, kept in one place so that every module names a
// file and the copy it reads the same way.
#ifndef MPS_FILE_MESSAGES_H
#define MPS_FILE_MESSAGES_H

#include <string>

namespace mps {

inline std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The start of a message about writing the cleaned copy; the reason follows.
inline std::string copyWriteFault() { return "cannot write the copy of the model that is read: "; }

}  // namespace mps

#endif

// CoinMpsIO's part of the reading: the cleaned copy of a file into korvane's form. Called in
// the reading child only, since CoinMpsIO still crashes on some malformed files that the
// checks let through and prints what it cannot pass to a message handler.
#ifndef MPS_COIN_READER_H
#define MPS_COIN_READER_H

#include <string>

#include "mps/clean_copy.h"
#include "mps/mps_model.h"

namespace mps {

// Reads copy into model. path is the file the copy was made of: messages name it and count
// lines in it. sense is the file's OBJSENSE. False with a one-line reason in error.
bool readWithCoinMpsIO(const CleanCopy& copy, const std::string& path, int sense, MpsModel& model,
                       std::string& error);

}  // namespace mps

#endif

// The reading child's answer as plain bytes: whether the file was read, the reason when it
// was not, and the model. The caller checks that the bytes are whole, since a child that dies
// half-way may leave a short answer.
#ifndef MPS_MODEL_SERIALISER_H
#define MPS_MODEL_SERIALISER_H

#include <string>

#include "mps/mps_model.h"

namespace mps {

std::string packReading(bool ok, const MpsModel& model, const std::string& error);

// False when bytes are not one whole answer; ok, model and error are then partly filled.
bool unpackReading(const std::string& bytes, bool& ok, MpsModel& model, std::string& error);

}  // namespace mps

#endif

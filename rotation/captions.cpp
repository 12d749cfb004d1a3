// The caption table: read from the caption file at start, looked up for every wallpaper shown.

#include "rotation/rotation.h"

namespace zorim {

void Rotation::LoadCaptions() {}

void Rotation::ShowCaption(const std::string& /*name*/) {}

}  // namespace zorim

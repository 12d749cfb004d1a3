// The wallpaper change: lists the folder's bitmaps and sets the next one, or a random one.

#include "rotation/rotation.h"

namespace zorim {

void Rotation::ChangeWallpaper() {}

}  // namespace zorim

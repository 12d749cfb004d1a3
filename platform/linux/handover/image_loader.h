#pragma once

#include <string>

#include "platform/posix/environment.h"

namespace zorim::platform {

// The image loader that GNOME, Cinnamon, MATE and XFCE draw their wallpaper with is the system's
// gdk-pixbuf. Debian's reads BMP; newer builds may leave its BMP module out, and then a desktop
// handed a bitmap would show nothing.

// Whether the system's image loader reads BMP, asked of gdk-pixbuf once per run.
// ZORIM_IMAGE_LOADER_READS_BMP=1 or =0 in the environment answers instead, so that both
// answers can be tried on one machine.
bool ImageLoaderReadsBmp(const Environment& environment);

// Whether the file is a regular file that the image loader takes for a BMP picture of some size.
// Only the header is read, as the desktop's own loader reads it.
bool ImageLoaderTakesBitmap(const std::string& path);

}  // namespace zorim::platform

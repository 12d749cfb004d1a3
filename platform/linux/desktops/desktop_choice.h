#pragma once

#include <memory>

#include "platform/posix/environment.h"
#include "platform/posix/wallpaper_backend.h"

namespace zorim::platform {

// The backend for the desktop this session runs, or the built-in one where none fits.
std::unique_ptr<WallpaperBackend> ChooseWallpaperBackend(const Environment& environment);

}  // namespace zorim::platform

#pragma once

// The Windows API for the files of the Windows build. platform/system.h names the wallpaper call's
// constants as Windows does, and <windows.h> defines those names as macros: system.h must be
// read first, so every Windows file includes <windows.h> through this header.
#include "platform/system.h"
// clang-format off
#include <windows.h>
// clang-format on

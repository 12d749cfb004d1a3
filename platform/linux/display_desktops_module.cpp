// The module of the desktops reached through the display itself.

#include "desktop_module.h"

ZORIM_DESKTOP_MODULE(zorim::platform::MakeDisplayWallpaper)

// The module of the desktops reached through GIO.

#include "desktop_module.h"

ZORIM_DESKTOP_MODULE(zorim::platform::MakeGioWallpaper)

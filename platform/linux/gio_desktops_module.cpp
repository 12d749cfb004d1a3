// The module of the GIO desktops. Only these two names are exported: the program's own copy of
// the shared code and the module's never stand in for each other.

#include "gio_desktops.h"

#define ZORIM_EXPORT extern "C" __attribute__((visibility("default")))

ZORIM_EXPORT const char zorim_gio_desktops_version[] = ZORIM_VERSION;

ZORIM_EXPORT zorim::platform::WallpaperBackend* zorim_make_gio_wallpaper(
    zorim::platform::GioDesktop desktop, const zorim::platform::Environment* environment) {
    return zorim::platform::MakeGioWallpaper(desktop, *environment).release();
}

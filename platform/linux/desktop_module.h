#pragma once

// The two names a desktop module exports, over its maker of backends; everything else in it is
// hidden, so that the program's own copy of the shared code and the module's never stand in for
// each other. Included once, by the module's own source.

#include "desktop_modules.h"

#define ZORIM_DESKTOP_MODULE(maker)                                                           \
    extern "C" __attribute__((visibility("default"))) const char zorim_module_version[] =     \
        ZORIM_VERSION;                                                                        \
    extern "C" __attribute__((visibility("default"))) zorim::platform::WallpaperBackend*      \
    zorim_make_wallpaper(zorim::platform::ModuleDesktop desktop,                              \
                         const zorim::platform::Environment* environment) {                   \
        return maker(desktop, *environment).release();                                        \
    }

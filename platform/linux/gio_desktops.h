#pragma once

#include <memory>

#include "platform/posix/wallpaper.h"

namespace zorim::platform {

// The desktops reached through GIO: by their settings (GSettings) or by their own D-Bus calls.
// GIO and what it brings (GObject, gdk-pixbuf and their libraries) weigh about 1.5 MiB and a
// sixth of the start-up's time, so these backends live in a module that the program loads only
// when the session runs one of these desktops. A bare X session, sway, LXDE or a session without
// a display never loads it.
enum class GioDesktop { Gnome, Unity, Budgie, Cinnamon, Mate, Xfce, Kde, Lxqt };

// The desktop's name in messages, as its backend gives it.
inline const char* GioDesktopName(GioDesktop desktop) {
    switch (desktop) {
        case GioDesktop::Gnome: return "GNOME";
        case GioDesktop::Unity: return "Unity";
        case GioDesktop::Budgie: return "Budgie";
        case GioDesktop::Cinnamon: return "Cinnamon";
        case GioDesktop::Mate: return "MATE";
        case GioDesktop::Xfce: return "XFCE";
        case GioDesktop::Kde: return "KDE Plasma";
        case GioDesktop::Lxqt: return "LXQt";
    }
    return "";
}

// The desktop's backend, made in this process. The module is built from it; the tests link it
// straight in.
std::unique_ptr<WallpaperBackend> MakeGioWallpaper(GioDesktop desktop,
                                                   const Environment& environment);

// The desktop's backend, made by the module, which is loaded on the first call and kept. The
// module is looked for in lib/zorim beside the program's own folder: /usr/bin/zorim loads
// /usr/lib/zorim/gio-desktops.so. A module that cannot be loaded gives a backend that says why
// and refuses every change, so that no change is reported as done.
std::unique_ptr<WallpaperBackend> LoadGioWallpaper(GioDesktop desktop,
                                                   const Environment& environment);

// What the module exports for the loader: the version it was built as, which must be the
// program's, since the two hand each other objects; and the maker of a backend, which hands the
// backend over to the caller.
inline constexpr char kGioModuleVersionSymbol[] = "zorim_gio_desktops_version";
inline constexpr char kGioModuleEntrySymbol[] = "zorim_make_gio_wallpaper";
using GioModuleEntry = WallpaperBackend* (*)(GioDesktop desktop, const Environment* environment);

}  // namespace zorim::platform

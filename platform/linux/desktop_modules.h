#pragma once

#include <memory>

#include "platform/posix/wallpaper.h"

namespace zorim::platform {

// The desktops' backends live in two modules beside the program, loaded when the session runs one
// of their desktops, so that a session pays only for the libraries of its own desktop:
// - gio-desktops.so: the desktops reached through GIO, by their settings (GSettings) or their
//   own D-Bus calls. GIO and GObject weigh about 1.5 MiB and a sixth of the start-up's time.
// - display-desktops.so: the desktops reached through the display itself (the X root window,
//   LXDE's pcmanfm on X, sway's socket, swaybg on a Wayland compositor), with xcb's and Wayland's
//   client libraries.
// The built-in record, for a session without a display, is the program's own.
enum class ModuleDesktop {
    // gio-desktops.so
    Gnome,
    Unity,
    Budgie,
    Cinnamon,
    Mate,
    Xfce,
    Kde,
    Lxqt,
    // display-desktops.so
    Lxde,
    Sway,
    X11,
    Wayland,
};

// The desktop's name in messages, as its backend gives it.
inline const char* ModuleDesktopName(ModuleDesktop desktop) {
    switch (desktop) {
        case ModuleDesktop::Gnome: return "GNOME";
        case ModuleDesktop::Unity: return "Unity";
        case ModuleDesktop::Budgie: return "Budgie";
        case ModuleDesktop::Cinnamon: return "Cinnamon";
        case ModuleDesktop::Mate: return "MATE";
        case ModuleDesktop::Xfce: return "XFCE";
        case ModuleDesktop::Kde: return "KDE Plasma";
        case ModuleDesktop::Lxqt: return "LXQt";
        case ModuleDesktop::Lxde: return "LXDE";
        case ModuleDesktop::Sway: return "sway";
        case ModuleDesktop::X11: return "X11";
        case ModuleDesktop::Wayland: return "Wayland";
    }
    return "";
}

// The desktop's backend, made in this process; each module is built from one of them, and the
// tests link them straight in.
std::unique_ptr<WallpaperBackend> MakeGioWallpaper(ModuleDesktop desktop,
                                                   const Environment& environment);
std::unique_ptr<WallpaperBackend> MakeDisplayWallpaper(ModuleDesktop desktop,
                                                       const Environment& environment);

// The desktop's backend, made by its module, which is loaded on the first call and kept. The
// modules are looked for in lib/zorim beside the program's own folder: /usr/bin/zorim loads
// /usr/lib/zorim/*.so. A module that cannot be loaded gives a backend that says why and refuses
// every change, so that no change is reported as done.
std::unique_ptr<WallpaperBackend> LoadModuleWallpaper(ModuleDesktop desktop,
                                                      const Environment& environment);

// What each module exports for the loader: the version it was built as, which must be the
// program's, since the two hand each other objects; and the maker of a backend, which hands the
// backend over to the caller.
inline constexpr char kModuleVersionSymbol[] = "zorim_module_version";
inline constexpr char kModuleEntrySymbol[] = "zorim_make_wallpaper";
using ModuleEntry = WallpaperBackend* (*)(ModuleDesktop desktop, const Environment* environment);

}  // namespace zorim::platform

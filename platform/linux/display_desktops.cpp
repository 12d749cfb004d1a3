#include <algorithm>
#include <chrono>

#include "desktop_modules.h"
#include "wallpaper_lxde.h"
#include "wallpaper_sway.h"
#include "wallpaper_swaybg.h"
#include "wallpaper_x11.h"
#include "wayland_registry.h"

namespace zorim::platform {

namespace {

// A Wayland session with no desktop known here. The wlroots compositors without an IPC of
// their own for it (Hyprland, river, labwc, Wayfire, niri...) offer the layer-shell that swaybg
// draws on; any other compositor leaves Zorim no way to change what is seen, and a change must
// then fail rather than be reported as done.
std::unique_ptr<WallpaperBackend> WaylandWallpaper(const Environment& environment) {
    const auto globals = WaylandGlobals(environment, std::chrono::seconds(2));
    if (globals &&
        std::find(globals->begin(), globals->end(), "zwlr_layer_shell_v1") != globals->end()) {
        return std::make_unique<SwaybgWallpaper>(environment);
    }
    const std::string desktop = environment.Get("XDG_CURRENT_DESKTOP");
    std::string which = "the compositor at " + environment.Get("WAYLAND_DISPLAY");
    if (!desktop.empty()) which += " (" + desktop + ")";
    which +=
        globals ? " offers no layer-shell (zwlr_layer_shell_v1) for swaybg" : " did not answer";
    return std::make_unique<UnknownWaylandWallpaper>(environment, which);
}

}  // namespace

std::unique_ptr<WallpaperBackend> MakeDisplayWallpaper(ModuleDesktop desktop,
                                                       const Environment& environment) {
    switch (desktop) {
        case ModuleDesktop::Lxde: return std::make_unique<LxdeWallpaper>(environment);
        case ModuleDesktop::Sway: return std::make_unique<SwayWallpaper>(environment);
        case ModuleDesktop::X11: return std::make_unique<X11Wallpaper>(environment);
        case ModuleDesktop::Wayland: return WaylandWallpaper(environment);
        default: break;  // the GIO module's
    }
    return nullptr;
}

}  // namespace zorim::platform

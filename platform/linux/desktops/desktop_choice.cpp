#include "desktop_choice.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/linux/x11/wallpaper_x11.h"
#include "platform/posix/environment.h"
#include "platform/posix/wallpaper_backend.h"
#include "platform/posix/wallpaper_builtin.h"
#include "platform/text.h"
#include "wallpaper_gsettings.h"
#include "wallpaper_lxde.h"
#include "wallpaper_lxqt.h"
#include "wallpaper_plasma.h"
#include "wallpaper_sway.h"
#include "wallpaper_swaybg.h"
#include "wallpaper_xfce.h"
#include "wayland_registry.h"

namespace zorim::platform {

namespace {

// The desktops the session can run, each with a backend of its own.
enum class Desktop {
    Gnome,
    Unity,
    Budgie,
    Cinnamon,
    Mate,
    Xfce,
    Kde,
    Lxqt,
    Lxde,
    Sway,
    X11,
    Wayland,
};

std::optional<Desktop> DesktopOfToken(const std::string& token) {
    struct Known {
        const char* token;
        Desktop desktop;
    };
    static const Known kKnown[] = {
        {"GNOME", Desktop::Gnome},       {"Unity", Desktop::Unity},
        {"Budgie", Desktop::Budgie},     {"X-Cinnamon", Desktop::Cinnamon},
        {"Cinnamon", Desktop::Cinnamon}, {"MATE", Desktop::Mate},
        {"XFCE", Desktop::Xfce},         {"KDE", Desktop::Kde},
        {"LXQt", Desktop::Lxqt},         {"LXDE", Desktop::Lxde},
    };
    for (const Known& known : kKnown) {
        if (EqualIgnoringAsciiCase(token, known.token)) return known.desktop;
    }
    return std::nullopt;
}

// The desktop named by XDG_CURRENT_DESKTOP, a colon-separated list from the most to the least
// specific name. Desktops built on GNOME list "GNOME" too ("Budgie:GNOME", "ubuntu:GNOME"), so
// GNOME counts only when no other known desktop is listed. Plasma and pcmanfm (LXDE) paint their
// own desktop over the X root window: under X11 too, only they can change what is seen.
std::optional<Desktop> CurrentDesktop(const std::string& list) {
    bool gnome = false;
    for (const std::string& token : SplitList(list)) {
        const auto desktop = DesktopOfToken(token);
        if (desktop == Desktop::Gnome) {
            gnome = true;
        } else if (desktop) {
            return desktop;
        }
    }
    if (gnome) return Desktop::Gnome;
    return std::nullopt;
}

// The desktop that paints this session's screen, or none for a session without a display.
std::optional<Desktop> SessionDesktop(const Environment& environment) {
    // sway sets SWAYSOCK for the programs it starts, while XDG_CURRENT_DESKTOP is often set by
    // hand to borrow another desktop's theme or portals: the socket says what paints the screen.
    if (!environment.Get("SWAYSOCK").empty()) return Desktop::Sway;
    if (const auto desktop = CurrentDesktop(environment.Get("XDG_CURRENT_DESKTOP"))) {
        return desktop;
    }
    // Under a Wayland compositor the X root window is an invisible leftover of the X
    // compatibility server: a wallpaper drawn there would be reported as set and never seen.
    if (!environment.Get("WAYLAND_DISPLAY").empty()) return Desktop::Wayland;
    if (!environment.Get("DISPLAY").empty()) return Desktop::X11;
    return std::nullopt;
}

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

std::unique_ptr<WallpaperBackend> MakeWallpaper(Desktop desktop, const Environment& environment) {
    switch (desktop) {
        case Desktop::Gnome:
            return std::make_unique<GSettingsWallpaper>(GSettingsFamily::Gnome, "GNOME",
                                                        Drawer::GnomeShell, environment);
        case Desktop::Unity:
            return std::make_unique<GSettingsWallpaper>(GSettingsFamily::Gnome, "Unity",
                                                        Drawer::Unknown, environment);
        case Desktop::Budgie:
            return std::make_unique<GSettingsWallpaper>(GSettingsFamily::Gnome, "Budgie",
                                                        Drawer::BudgieWm, environment,
                                                        GSettingsWallpaper::Caching::ByPath);
        case Desktop::Cinnamon:
            return std::make_unique<GSettingsWallpaper>(GSettingsFamily::Cinnamon, "Cinnamon",
                                                        Drawer::Cinnamon, environment);
        case Desktop::Mate:
            return std::make_unique<GSettingsWallpaper>(GSettingsFamily::Mate, "MATE", Drawer::Mate,
                                                        environment);
        case Desktop::Xfce: return std::make_unique<XfceWallpaper>(environment);
        case Desktop::Kde: return std::make_unique<PlasmaWallpaper>(environment);
        case Desktop::Lxqt: return std::make_unique<LxqtWallpaper>(environment);
        case Desktop::Lxde: return std::make_unique<LxdeWallpaper>(environment);
        case Desktop::Sway: return std::make_unique<SwayWallpaper>(environment);
        case Desktop::X11: return std::make_unique<X11Wallpaper>(environment);
        case Desktop::Wayland: return WaylandWallpaper(environment);
    }
    return std::make_unique<BuiltinWallpaper>(environment);
}

}  // namespace

std::unique_ptr<WallpaperBackend> ChooseWallpaperBackend(const Environment& environment) {
    if (const auto desktop = SessionDesktop(environment)) {
        return MakeWallpaper(*desktop, environment);
    }
    // No display at all: the wallpaper is only kept in the record.
    return std::make_unique<BuiltinWallpaper>(environment);
}

}  // namespace zorim::platform

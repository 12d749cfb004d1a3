#include "wallpaper_detect.h"

#include <algorithm>
#include <optional>

#include "desktop_modules.h"
#include "platform/posix/wallpaper.h"
#include "platform/posix/wallpaper_builtin.h"
#include "platform/text.h"

namespace zorim::platform {

namespace {

std::optional<ModuleDesktop> DesktopOfToken(const std::string& token) {
    struct Known {
        const char* token;
        ModuleDesktop desktop;
    };
    static const Known kKnown[] = {
        {"GNOME", ModuleDesktop::Gnome},       {"Unity", ModuleDesktop::Unity},
        {"Budgie", ModuleDesktop::Budgie},     {"X-Cinnamon", ModuleDesktop::Cinnamon},
        {"Cinnamon", ModuleDesktop::Cinnamon}, {"MATE", ModuleDesktop::Mate},
        {"XFCE", ModuleDesktop::Xfce},         {"KDE", ModuleDesktop::Kde},
        {"LXQt", ModuleDesktop::Lxqt},         {"LXDE", ModuleDesktop::Lxde},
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
std::optional<ModuleDesktop> CurrentDesktop(const std::string& list) {
    bool gnome = false;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        const auto desktop = DesktopOfToken(list.substr(start, end - start));
        if (desktop == ModuleDesktop::Gnome) {
            gnome = true;
        } else if (desktop) {
            return desktop;
        }
        start = end + 1;
    }
    if (gnome) return ModuleDesktop::Gnome;
    return std::nullopt;
}

// The desktop that paints this session's screen, or none for a session without a display.
std::optional<ModuleDesktop> SessionDesktop(const Environment& environment) {
    // sway sets SWAYSOCK for the programs it starts, while XDG_CURRENT_DESKTOP is often set by
    // hand to borrow another desktop's theme or portals: the socket says what paints the screen.
    if (!environment.Get("SWAYSOCK").empty()) return ModuleDesktop::Sway;
    if (const auto desktop = CurrentDesktop(environment.Get("XDG_CURRENT_DESKTOP"))) {
        return desktop;
    }
    // Under a Wayland compositor the X root window is an invisible leftover of the X
    // compatibility server: a wallpaper drawn there would be reported as set and never seen.
    if (!environment.Get("WAYLAND_DISPLAY").empty()) return ModuleDesktop::Wayland;
    if (!environment.Get("DISPLAY").empty()) return ModuleDesktop::X11;
    return std::nullopt;
}

}  // namespace

std::unique_ptr<WallpaperBackend> ChooseWallpaperBackend(const Environment& environment) {
    if (const auto desktop = SessionDesktop(environment)) {
        return LoadModuleWallpaper(*desktop, environment);
    }
    // No display at all: the wallpaper is only kept in the record.
    return std::make_unique<BuiltinWallpaper>(environment);
}

}  // namespace zorim::platform

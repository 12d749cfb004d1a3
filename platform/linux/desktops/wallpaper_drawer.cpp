#include "wallpaper_drawer.h"

#include <algorithm>
#include <vector>

#include "platform/linux/x11/x11_screen.h"

namespace zorim::platform {

namespace {

// How a drawer is known to run: any one of these is enough.
struct Signs {
    const char* name;
    std::vector<const char*> busNames;  // owned on the session bus
    const char* windowClass;            // WM_CLASS class of a desktop window over the X screen
};

Signs SignsOf(Drawer drawer) {
    switch (drawer) {
        case Drawer::GnomeShell: return {"GNOME Shell", {"org.gnome.Shell"}, nullptr};
        // It stands in for GNOME Shell on the bus too, for the tools that look for the shell.
        case Drawer::BudgieWm:
            return {"Budgie's window manager (budgie-wm)",
                    {"org.budgie_desktop.BudgieWM", "org.gnome.Shell"},
                    nullptr};
        case Drawer::Cinnamon: return {"Cinnamon", {"org.Cinnamon"}, nullptr};
        // The settings daemon draws on the root window wherever caja shows no desktop of its
        // own, as it tells from caja's desktop window.
        case Drawer::Mate:
            return {
                "caja's desktop (or mate-settings-daemon)", {"org.mate.SettingsDaemon"}, "Caja"};
        case Drawer::Xfdesktop: return {"xfdesktop", {"org.xfce.xfdesktop"}, nullptr};
        case Drawer::Unknown: break;
    }
    return {"", {}, nullptr};
}

bool HasDesktopWindow(const std::string& display, const std::string& windowClass) {
    if (display.empty()) return false;
    const std::optional<std::vector<DesktopWindow>> windows = CoveringDesktopWindows(display);
    return windows && std::ranges::any_of(*windows, [&](const DesktopWindow& window) {
               return window.className == windowClass;
           });
}

}  // namespace

WallpaperDrawer::WallpaperDrawer(Drawer drawer, const Environment& environment)
    : m_drawer(drawer), m_display(environment.Get("DISPLAY")) {}

std::string WallpaperDrawer::Name() const {
    return SignsOf(m_drawer).name;
}

std::optional<std::string> WallpaperDrawer::Missing(SessionBus& bus) const {
    if (m_drawer == Drawer::Unknown) return std::nullopt;
    const Signs signs = SignsOf(m_drawer);
    std::string notFound;
    std::string busProblem;
    const auto add = [&notFound](const std::string& what) {
        notFound += (notFound.empty() ? "" : "; ") + what;
    };
    for (const char* name : signs.busNames) {
        const std::optional<bool> owned = bus.HasOwner(name);
        if (owned == true) return std::nullopt;
        if (!owned) {
            busProblem = bus.problem();
            break;
        }
        add(std::string("no owner of ") + name + " on the session bus");
    }
    if (signs.windowClass != nullptr) {
        if (HasDesktopWindow(m_display, signs.windowClass)) return std::nullopt;
        add(std::string("no desktop window of class ") + signs.windowClass +
            (m_display.empty() ? " and no X display" : " on display " + m_display));
    }
    if (!busProblem.empty()) {
        return std::string("cannot tell whether ") + signs.name +
               ", which draws the wallpaper, is running: " + busProblem;
    }
    return std::string(signs.name) + ", which draws the wallpaper, is not running (" + notFound +
           "): the picture would not be seen";
}

}  // namespace zorim::platform

#pragma once

#include <optional>
#include <string>

#include "platform/linux/processes/session_bus.h"
#include "platform/posix/environment.h"

namespace zorim::platform {

// The program that draws a desktop's wallpaper from the desktop's settings. A picture written to
// the settings is seen only while that program runs: without it the settings take the picture,
// read it back, and the screen stays as it was, or black. The names are those the programs own
// on the session bus in Debian's packages.
enum class Drawer {
    GnomeShell,  // GNOME Shell, and GNOME Flashback, which owns the shell's name too
    BudgieWm,    // Budgie's window manager
    Cinnamon,    // Cinnamon's shell
    Mate,        // caja's desktop, or MATE's settings daemon where caja draws no desktop
    Xfdesktop,   // XFCE's desktop
    Unknown,     // none known (Unity): the settings are taken as seen
};

// Tells whether the drawer of a desktop runs in the session of the given environment: by a name
// it owns on the session bus, or, for caja, by its desktop window over the X screen.
class WallpaperDrawer {
public:
    WallpaperDrawer(Drawer drawer, const Environment& environment);

    // Who draws, for the user ("GNOME Shell").
    std::string Name() const;
    // Nothing when the drawer runs (or none is known); else why a picture would not be seen, for
    // the user: what was looked for and not found, or why it could not be looked for.
    std::optional<std::string> Missing(SessionBus& bus) const;

private:
    Drawer m_drawer;
    std::string m_display;
};

}  // namespace zorim::platform

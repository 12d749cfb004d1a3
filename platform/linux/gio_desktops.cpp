/*
 * Maps each desktop served by the GIO module to its backend. The GSettings desktops differ in
 * settings family and in the process that draws the picture, and Budgie's backend also caches by
 * path. XFCE, KDE and LXQt get their own classes.
 */
#include "desktop_modules.h"

#include "wallpaper_gsettings.h"
#include "wallpaper_lxqt.h"
#include "wallpaper_plasma.h"
#include "wallpaper_xfce.h"

namespace zorim::platform {

std::unique_ptr<WallpaperBackend> MakeGioWallpaper(ModuleDesktop desktop,
                                                   const Environment& environment) {
    // Passed on so the backend names its desktop in messages.
    const char* name = ModuleDesktopName(desktop);
    switch (desktop) {
        case ModuleDesktop::Gnome:
            return std::make_unique<GSettingsWallpaper>(GSettingsFamily::Gnome, name,
                                                        Drawer::GnomeShell, environment);
        case ModuleDesktop::Unity:
            // Unity gets Drawer::Unknown, unlike GNOME, which is given GnomeShell.
            return std::make_unique<GSettingsWallpaper>(GSettingsFamily::Gnome, name,
                                                        Drawer::Unknown, environment);
        case ModuleDesktop::Budgie:
            return std::make_unique<GSettingsWallpaper>(GSettingsFamily::Gnome, name,
                                                        Drawer::BudgieWm, environment,
                                                        GSettingsWallpaper::Caching::ByPath);
        case ModuleDesktop::Cinnamon:
            return std::make_unique<GSettingsWallpaper>(GSettingsFamily::Cinnamon, name,
                                                        Drawer::Cinnamon, environment);
        case ModuleDesktop::Mate:
            return std::make_unique<GSettingsWallpaper>(GSettingsFamily::Mate, name, Drawer::Mate,
                                                        environment);
        case ModuleDesktop::Xfce: return std::make_unique<XfceWallpaper>(environment);
        case ModuleDesktop::Kde: return std::make_unique<PlasmaWallpaper>(environment);
        case ModuleDesktop::Lxqt: return std::make_unique<LxqtWallpaper>(environment);
        default: break;  // the display module's
    }
    // Null for every desktop not handled above.
    return nullptr;
}

}  // namespace zorim::platform

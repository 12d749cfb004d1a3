#include "gio_desktops.h"

#include "wallpaper_gsettings.h"
#include "wallpaper_lxqt.h"
#include "wallpaper_plasma.h"
#include "wallpaper_xfce.h"

namespace zorim::platform {

std::unique_ptr<WallpaperBackend> MakeGioWallpaper(GioDesktop desktop,
                                                   const Environment& environment) {
    const char* name = GioDesktopName(desktop);
    switch (desktop) {
        case GioDesktop::Gnome:
        case GioDesktop::Unity:
            return std::make_unique<GSettingsWallpaper>(GSettingsFamily::Gnome, name, environment);
        case GioDesktop::Budgie:
            return std::make_unique<GSettingsWallpaper>(GSettingsFamily::Gnome, name, environment,
                                                        GSettingsWallpaper::Caching::ByPath);
        case GioDesktop::Cinnamon:
            return std::make_unique<GSettingsWallpaper>(GSettingsFamily::Cinnamon, name,
                                                        environment);
        case GioDesktop::Mate:
            return std::make_unique<GSettingsWallpaper>(GSettingsFamily::Mate, name, environment);
        case GioDesktop::Xfce: return std::make_unique<XfceWallpaper>(environment);
        case GioDesktop::Kde: return std::make_unique<PlasmaWallpaper>(environment);
        case GioDesktop::Lxqt: return std::make_unique<LxqtWallpaper>(environment);
    }
    return nullptr;
}

}  // namespace zorim::platform

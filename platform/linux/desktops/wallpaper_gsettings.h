#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/posix/environment.h"
#include "platform/posix/wallpaper_backend.h"
#include "wallpaper_drawer.h"

namespace zorim::platform {

// Where a desktop of the GSettings family keeps its wallpaper.
enum class GSettingsFamily {
    Gnome,     // org.gnome.desktop.background: "picture-uri" and "picture-uri-dark", URIs
    Cinnamon,  // org.cinnamon.desktop.background: "picture-uri", a URI
    Mate,      // org.mate.background: "picture-filename", a plain path
};

// The wallpaper of GNOME and the desktops built on its settings (Unity, Budgie), of Cinnamon and
// of MATE, through GSettings. The settings backend and the schemas are found from the given
// environment the way GIO finds them from the process environment (GSETTINGS_BACKEND,
// GSETTINGS_SCHEMA_DIR, XDG_DATA_HOME, XDG_DATA_DIRS), so a session's own settings are used.
// Bitmaps are handed over as they are where the system's image loader reads BMP, else as PNG
// copies (DesktopPictures). The settings keep a picture whether or not the desktop's drawer runs
// to show it, so a set checks first that it does (WallpaperDrawer). Every call must come from one
// thread, the thread of the first call.
class GSettingsWallpaper : public WallpaperBackend {
public:
    // How the desktop keeps the pictures it loaded.
    enum class Caching {
        None,
        // For as long as it runs, by path (Budgie's window manager): each bitmap is handed over
        // under a fresh name, so that one changed under the same name is shown too.
        ByPath,
    };

    // `name` is the desktop's name for messages ("GNOME", "Unity", "Budgie", ...), `drawer` the
    // program that shows its wallpaper.
    GSettingsWallpaper(GSettingsFamily family, std::string name, Drawer drawer,
                       const Environment& environment, Caching caching = Caching::None);
    ~GSettingsWallpaper() override;
    GSettingsWallpaper(const GSettingsWallpaper&) = delete;
    GSettingsWallpaper& operator=(const GSettingsWallpaper&) = delete;

    std::string Name() const override { return m_name; }
    std::string Describe() const override;
    bool Set(const std::string& path) override;
    std::optional<std::string> Current() override;

private:
    // Opens the settings on first use; false when every wallpaper is refused.
    bool Open();

    struct State;
    std::string m_name;
    std::unique_ptr<State> m_state;
};

}  // namespace zorim::platform

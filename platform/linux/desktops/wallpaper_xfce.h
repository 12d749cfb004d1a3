#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/handover/desktop_picture.h"
#include "platform/linux/processes/session_bus.h"
#include "platform/posix/environment.h"
#include "platform/posix/wallpaper_backend.h"
#include "wallpaper_drawer.h"

namespace zorim::platform {

// The wallpaper of XFCE: the "last-image" properties under "/backdrop" of the settings channel
// "xfce4-desktop", written through the settings daemon on the session bus (the bus of
// DBUS_SESSION_BUS_ADDRESS in the given environment). The desktop watches them and shows the
// new picture at once. Bitmaps are handed over as they are where the system's image loader
// reads BMP, else as PNG copies (DesktopPictures). One bus connection serves every call, and
// each call is bounded, so that a desktop that hangs fails the change instead of holding it.
// The properties are read once and kept: a set is then only the writes, as the desktop's own
// tools make it. They are read again once the daemon says that one came or went, or a write
// failed. The daemon keeps them whether or not xfdesktop runs to show them, so a set checks first
// that it does (WallpaperDrawer).
class XfceWallpaper : public WallpaperBackend {
public:
    explicit XfceWallpaper(const Environment& environment);

    std::string Name() const override { return "XFCE"; }
    std::string Describe() const override;
    bool Set(const std::string& path) override;
    std::optional<std::string> Current() override;

private:
    // The last-image properties the daemon holds, in name order, as kept or read now; nothing
    // when the daemon could not be asked.
    const std::optional<std::vector<std::string>>& Properties();
    // Drops the kept properties when the daemon's signal says that they changed.
    void Heard(const char* signal, GVariant* arguments);

    Environment m_environment;
    SessionBus m_bus;
    WallpaperDrawer m_drawer;
    DesktopPictures m_pictures;
    std::optional<std::vector<std::string>> m_properties;
};

}  // namespace zorim::platform

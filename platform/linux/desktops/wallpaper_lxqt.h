#pragma once

#include <optional>
#include <string>

#include "platform/linux/handover/fresh_links.h"
#include "platform/linux/processes/session_bus.h"
#include "platform/posix/environment.h"
#include "platform/posix/wallpaper_backend.h"

namespace zorim::platform {

// The wallpaper of LXQt: its desktop, pcmanfm-qt, takes a picture over the session bus
// (org.pcmanfm.Application.setWallpaper) and keeps it in the settings of its profile
// ($XDG_CONFIG_HOME/pcmanfm-qt/lxqt/settings.conf), which are read back. The desktop answers
// success even for a missing file and ignores a name it shows already, so each bitmap is checked
// first and handed over under a fresh name in the cache folder.
class LxqtWallpaper : public WallpaperBackend {
public:
    explicit LxqtWallpaper(const Environment& environment);

    std::string Name() const override { return "LXQt"; }
    std::string Describe() const override;
    bool Set(const std::string& path) override;
    std::optional<std::string> Current() override;

private:
    struct Settings {
        std::string wallpaper;
        std::string mode;
    };
    // The desktop's saved settings; nothing when they cannot be read.
    std::optional<Settings> ReadSettings() const;

    std::string m_settingsFile;
    SessionBus m_bus;
    FreshLinks m_links;
};

}  // namespace zorim::platform

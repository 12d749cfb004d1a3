#pragma once

#include <optional>
#include <string>

#include "platform/linux/handover/fresh_links.h"
#include "platform/linux/processes/session_bus.h"
#include "platform/posix/environment.h"
#include "platform/posix/wallpaper_backend.h"

namespace zorim::platform {

// The wallpaper of KDE Plasma 5 and 6: a desktop script run by the shell over the session bus
// (org.kde.PlasmaShell.evaluateScript) sets the image plugin's picture on every desktop, and
// another reads the first desktop's picture back. Plasma reads bitmaps itself; because it caches
// a picture by its path, each bitmap is handed over under a fresh name in the cache folder.
class PlasmaWallpaper : public WallpaperBackend {
public:
    explicit PlasmaWallpaper(const Environment& environment);

    std::string Name() const override { return "KDE Plasma"; }
    std::string Describe() const override;
    bool Set(const std::string& path) override;
    std::optional<std::string> Current() override;

private:
    // Runs a desktop script and gives what it printed; nothing when the shell could not run it.
    std::optional<std::string> Evaluate(const std::string& script);

    SessionBus m_bus;
    FreshLinks m_links;
};

// The desktop script that sets the picture, given as a file URL, on every desktop and prints the
// first desktop's picture afterwards; nothing when the URL cannot be put into a script safely.
std::optional<std::string> PlasmaSetScript(const std::string& url);

}  // namespace zorim::platform

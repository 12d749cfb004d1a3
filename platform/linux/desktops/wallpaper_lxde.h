#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/handover/fresh_links.h"
#include "platform/posix/environment.h"
#include "platform/posix/wallpaper_backend.h"

namespace zorim::platform {

struct DesktopWindow;

// The wallpaper of LXDE: its desktop, pcmanfm, takes a picture from its own command line
// (pcmanfm --set-wallpaper), which hands it to the running desktop over the desktop's socket.
// The desktop keeps the picture of each monitor in its profile
// ($XDG_CONFIG_HOME/pcmanfm/<profile>/desktop-items-N.conf), which is read back: the profile the
// running desktop was started with (LXDE's session starts it with "LXDE"; others name their own).
// The command answers success whatever the desktop did, and the desktop ignores a name it shows
// already, so each bitmap is checked first and handed over under a fresh name in the cache folder.
class LxdeWallpaper : public WallpaperBackend {
public:
    explicit LxdeWallpaper(const Environment& environment);

    // How long the command, and then the desktop's saving of the picture, may take.
    static constexpr int kTimeoutMs = 5000;

    std::string Name() const override { return "LXDE"; }
    std::string Describe() const override;
    bool Set(const std::string& path) override;
    std::optional<std::string> Current() override;

private:
    // pcmanfm's desktop windows on the display: one for each monitor.
    std::vector<DesktopWindow> PcmanfmDesktops() const;
    // The same, with the profile of the running desktop followed; none when it is not running.
    std::vector<DesktopWindow> FindDesktop();
    std::string Profile() const;
    // Runs pcmanfm with the profile and `arguments`; false, with the reason said, when it failed.
    bool RunPcmanfm(const std::vector<std::string>& arguments);
    bool WaitForDesktops(std::size_t count);
    bool HandOver(const std::string& link, const std::string& mode);
    bool ShowOnEveryMonitor(const std::string& link, const std::string& mode,
                            const DesktopWindow& desktop, std::size_t monitors);

    Environment m_environment;
    std::string m_profileFolder;
    FreshLinks m_links;
};

// The placement to ask pcmanfm for: the user's own, except "color" (a plain colour, pcmanfm's
// first default) or one pcmanfm does not know, which would show no picture.
std::string LxdeModeToAsk(const std::string& userMode);

// The profile a pcmanfm was started with, from its arguments (argv as the kernel keeps it, each
// ending in a null byte): "default" where none was given.
std::string PcmanfmProfile(const std::string& commandLine);

// Gives every other monitor's desktop-items-N.conf (N from 1) in the profile folder the picture
// and placement that the first monitor shows: pcmanfm's command sets the first monitor only, and
// the desktop reads the other files only when it starts. A monitor without a file takes the
// first monitor's settings then. False when a file could not be rewritten.
bool ShareWithOtherMonitors(const std::string& profileFolder, const std::string& picture,
                            const std::string& mode);

}  // namespace zorim::platform

#include "wallpaper_lxqt.h"

#include <QFile>
#include <QSettings>
#include <cstdio>
#include <filesystem>

#include "platform/linux/c_owner.h"
#include "platform/linux/processes/glib_calls.h"

namespace zorim::platform {

namespace {

constexpr const char* kService = "org.pcmanfm.PCManFM";
constexpr const char* kObject = "/Application";
constexpr const char* kInterface = "org.pcmanfm.Application";
// The profile the LXQt session starts its desktop with.
constexpr const char* kProfile = "lxqt";

// The placement to ask for: the user's own, except "none", which shows no picture at all (a
// fresh profile has it) and would leave the desktop black.
std::string ModeToAsk(const std::string& userMode) {
    if (userMode.empty() || userMode == "none") return "stretch";
    return userMode;
}

}  // namespace

LxqtWallpaper::LxqtWallpaper(const Environment& environment)
    : m_settingsFile(ConfigFolder(environment) + "/pcmanfm-qt/" + kProfile + "/settings.conf"),
      m_bus(environment),
      m_links(WallpaperCacheFolder(environment)) {}

std::string LxqtWallpaper::Describe() const {
    return "LXQt (pcmanfm-qt's desktop over org.pcmanfm.PCManFM, read back from " + m_settingsFile +
           "; each bitmap is handed over under a fresh name in " + m_links.folder() + ")";
}

std::optional<LxqtWallpaper::Settings> LxqtWallpaper::ReadSettings() const {
    std::error_code error;
    if (!std::filesystem::is_regular_file(m_settingsFile, error)) {
        // A desktop that never saved its settings shows no picture yet.
        if (!std::filesystem::exists(m_settingsFile, error)) return Settings{"", "none"};
        return std::nullopt;
    }
    // The desktop writes them with Qt's settings, escapes and all; Qt reads them back exactly.
    QSettings settings(QFile::decodeName(m_settingsFile.c_str()), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) return std::nullopt;
    settings.beginGroup(QStringLiteral("Desktop"));
    return Settings{
        QFile::encodeName(settings.value(QStringLiteral("Wallpaper")).toString()).toStdString(),
        settings.value(QStringLiteral("WallpaperMode")).toString().toStdString()};
}

bool LxqtWallpaper::Set(const std::string& path) {
    const GLibCalls calls;
    // The desktop has no way to show no picture through this call.
    if (path.empty()) return false;
    const std::optional<Settings> before = ReadSettings();
    if (!before) return false;
    PendingLink link(m_links, path);
    if (!link) return false;
    // A D-Bus text must be UTF-8; the fresh name is, unless the cache folder is not.
    bool done = g_utf8_validate(link->c_str(), -1, nullptr);
    if (done) {
        const std::string mode = ModeToAsk(before->mode);
        const GVariantOwner reply(m_bus.Call(kService, kObject, kInterface, "setWallpaper",
                                             g_variant_new("(ss)", link->c_str(), mode.c_str()),
                                             G_VARIANT_TYPE("()")));
        if (!reply) {
            std::fprintf(stderr, "zorim: LXQt: %s\n", m_bus.problem().c_str());
            done = false;
        }
    }
    // The desktop saves its settings before it answers: they say whether it took the picture.
    // Its placement is not checked: the desktop shows the new picture, yet leaves a saved "none"
    // as it was.
    if (done) {
        const std::optional<Settings> after = ReadSettings();
        done = after && after->wallpaper == *link;
    }
    if (done) link.Keep();
    return done;
}

std::optional<std::string> LxqtWallpaper::Current() {
    const GLibCalls calls;
    const std::optional<Settings> settings = ReadSettings();
    if (!settings) return std::nullopt;
    if (settings->wallpaper.empty()) return "";
    return m_links.Original(settings->wallpaper);
}

}  // namespace zorim::platform

#include "wallpaper_lxde.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/linux/c_owner.h"
#include "platform/linux/processes/program_run.h"
#include "platform/linux/x11/x11_screen.h"

namespace zorim::platform {

namespace {

// The profile the LXDE session starts its desktop with.
constexpr const char* kProfile = "LXDE";
// The group pcmanfm keeps a monitor's settings in.
constexpr const char* kGroup = "*";
// The placements pcmanfm 1.3 knows.
constexpr std::array<const char*, 7> kModes = {"color",  "stretch", "fit",   "crop",
                                               "center", "tile",    "screen"};

using GKeyFileOwner = COwner<GKeyFile, g_key_file_free>;

struct Items {
    std::string wallpaper;
    std::string mode;
};

std::string ItemsFile(const std::string& folder, int monitor) {
    return folder + "/desktop-items-" + std::to_string(monitor) + ".conf";
}

std::optional<GKeyFileOwner> LoadItems(const std::string& file) {
    GKeyFileOwner keys(g_key_file_new());
    if (!g_key_file_load_from_file(keys.get(), file.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr)) {
        return std::nullopt;
    }
    return keys;
}

std::string Value(GKeyFile* keys, const char* key) {
    const GTextOwner value(g_key_file_get_string(keys, kGroup, key, nullptr));
    return value ? value.get() : "";
}

// A monitor's saved settings; nothing when the file is there but cannot be read.
std::optional<Items> ReadItems(const std::string& file) {
    std::error_code error;
    // A desktop that never saved this monitor shows no picture on it yet.
    if (!std::filesystem::exists(file, error)) return Items{"", "color"};
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    const std::optional<GKeyFileOwner> keys = LoadItems(file);
    if (!keys) return std::nullopt;
    return Items{Value(keys->get(), "wallpaper"), Value(keys->get(), "wallpaper_mode")};
}

// The whole of a small file, or the empty text when it cannot be read.
std::string ReadSmallFile(const std::string& path) {
    gchar* text = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &text, &length, nullptr)) return "";
    const GTextOwner owner(text);
    return std::string(text, length);
}

// Asks `done` every 50 ms until it holds or the command's deadline has passed.
template <typename Done>
bool WaitUntil(Done done) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(LxdeWallpaper::kTimeoutMs);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

std::string PcmanfmProfile(const std::string& commandLine) {
    std::vector<std::string> args;
    for (std::size_t start = 0; start < commandLine.size();) {
        const std::size_t end = std::min(commandLine.find('\0', start), commandLine.size());
        args.push_back(commandLine.substr(start, end - start));
        start = end + 1;
    }
    std::string profile = "default";
    // Its option parser takes "--profile X", "--profile=X", "-p X" and "-pX"; the last one wins.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") break;
        if ((arg == "--profile" || arg == "-p") && i + 1 < args.size()) {
            profile = args[++i];
        } else if (arg.rfind("--profile=", 0) == 0) {
            profile = arg.substr(10);
        } else if (arg.size() > 2 && arg.rfind("-p", 0) == 0) {
            profile = arg.substr(2);
        }
    }
    return profile;
}

std::string LxdeModeToAsk(const std::string& userMode) {
    const bool known = std::any_of(kModes.begin(), kModes.end(),
                                   [&](const char* mode) { return userMode == mode; });
    return known && userMode != "color" ? userMode : "stretch";
}

bool ShareWithOtherMonitors(const std::string& profileFolder, const std::string& picture,
                            const std::string& mode) {
    bool ok = true;
    for (int monitor = 1;; ++monitor) {
        const std::string file = ItemsFile(profileFolder, monitor);
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) break;
        const std::optional<GKeyFileOwner> keys = LoadItems(file);
        if (!keys) {
            ok = false;
            continue;
        }
        g_key_file_set_string(keys->get(), kGroup, "wallpaper", picture.c_str());
        g_key_file_set_string(keys->get(), kGroup, "wallpaper_mode", mode.c_str());
        gsize length = 0;
        const GTextOwner text(g_key_file_to_data(keys->get(), &length, nullptr));
        // Written whole or not at all: the desktop reads it while it starts.
        ok = g_file_set_contents(file.c_str(), text.get(), static_cast<gssize>(length), nullptr) &&
             ok;
    }
    return ok;
}

LxdeWallpaper::LxdeWallpaper(const Environment& environment)
    : m_environment(environment),
      m_profileFolder(ConfigFolder(environment) + "/pcmanfm/" + kProfile),
      m_links(WallpaperCacheFolder(environment)) {}

std::string LxdeWallpaper::Describe() const {
    return "LXDE (pcmanfm --set-wallpaper, read back from desktop-items-0.conf of the running "
           "desktop's profile, " +
           m_profileFolder + "; each bitmap is handed over under a fresh name in " +
           m_links.folder() + ")";
}

std::vector<DesktopWindow> LxdeWallpaper::PcmanfmDesktops() const {
    std::optional<std::vector<DesktopWindow>> windows =
        CoveringDesktopWindows(m_environment.Get("DISPLAY"));
    if (!windows) return {};
    std::erase_if(*windows, [](const auto& window) { return window.instance != "pcmanfm"; });
    return std::move(*windows);
}

std::vector<DesktopWindow> LxdeWallpaper::FindDesktop() {
    const std::vector<DesktopWindow> desktops = PcmanfmDesktops();
    if (desktops.empty()) return desktops;
    const DesktopWindow& desktop = desktops.front();
    // A desktop whose arguments cannot be read (a process of another machine or user) is taken
    // to use LXDE's profile.
    std::string profile = kProfile;
    if (desktop.pid != 0) {
        const std::string commandLine =
            ReadSmallFile("/proc/" + std::to_string(desktop.pid) + "/cmdline");
        if (!commandLine.empty()) profile = PcmanfmProfile(commandLine);
    }
    // A profile is one folder name: anything else must not lead Zorim's writes elsewhere.
    if (profile.empty() || profile == "." || profile == ".." ||
        profile.find('/') != std::string::npos) {
        profile = kProfile;
    }
    m_profileFolder = ConfigFolder(m_environment) + "/pcmanfm/" + profile;
    return desktops;
}

std::string LxdeWallpaper::Profile() const {
    return std::filesystem::path(m_profileFolder).filename().string();
}

bool LxdeWallpaper::RunPcmanfm(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"pcmanfm", "--profile", Profile()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    if (const auto problem =
            RunProgram(argv, m_environment, std::chrono::milliseconds(kTimeoutMs))) {
        std::fprintf(stderr, "zorim: LXDE: %s\n", problem->c_str());
        return false;
    }
    return true;
}

bool LxdeWallpaper::WaitForDesktops(std::size_t count) {
    const bool shown = WaitUntil([&] { return PcmanfmDesktops().size() == count; });
    if (!shown) {
        std::fprintf(stderr,
                     "zorim: LXDE: pcmanfm's desktop did not show %zu monitor(s) within %d ms\n",
                     count, kTimeoutMs);
    }
    return shown;
}

bool LxdeWallpaper::ShowOnEveryMonitor(const std::string& link, const std::string& mode,
                                       const DesktopWindow& desktop, std::size_t monitors) {
    // Switched off, the desktop cannot save its older settings over the files being written. A
    // pcmanfm with no file manager window open ends then: its end must be seen before a new one
    // starts, or the new one would hand its request to the one that is ending. Without its process
    // id, that cannot be seen.
    const std::string program = FindProgram("pcmanfm", m_environment);
    if (desktop.pid == 0 || program.empty()) {
        std::fprintf(stderr,
                     "zorim: LXDE: pcmanfm's desktop shows the picture on the first "
                     "monitor only, for it cannot be restarted from here\n");
        return false;
    }
    if (!RunPcmanfm({"--desktop-off"}) || !WaitForDesktops(0)) return false;
    const bool shared = ShareWithOtherMonitors(m_profileFolder, link, mode);
    if (!shared) {
        std::fprintf(stderr,
                     "zorim: LXDE: the other monitors' settings in %s could not be written\n",
                     m_profileFolder.c_str());
    }
    const pid_t pid = static_cast<pid_t>(desktop.pid);
    WaitUntil([pid] {
        const std::optional<ProcessStat> stat = ReadStat(pid);
        return !stat || !Alive(*stat);
    });
    // Back on, whatever happened: the user's desktop must not stay off. A pcmanfm that still runs
    // takes the request; otherwise this one becomes the desktop, and outlives Zorim.
    const bool started =
        StartDetached({program, "--desktop", "--profile", Profile()}, m_environment).has_value();
    return started && WaitForDesktops(monitors) && shared;
}

bool LxdeWallpaper::HandOver(const std::string& link, const std::string& mode) {
    // The picture is one argument with its option, so that no name can be read as an option.
    if (!RunPcmanfm({"--set-wallpaper=" + link, "--wallpaper-mode=" + mode})) return false;
    // The command ends once it has passed the request on; the desktop loads the picture and
    // saves it in its own time, and saves nothing for a picture it cannot load.
    const std::string file = ItemsFile(m_profileFolder, 0);
    if (WaitUntil([&] {
            const std::optional<Items> items = ReadItems(file);
            return items && items->wallpaper == link;
        })) {
        return true;
    }
    std::fprintf(stderr, "zorim: LXDE: pcmanfm's desktop did not take the picture (%s)\n",
                 file.c_str());
    return false;
}

bool LxdeWallpaper::Set(const std::string& path) {
    // The desktop has no way to show no picture through its command.
    if (path.empty()) return false;
    // Without a desktop, pcmanfm's command becomes the only instance: it saves the picture in the
    // profile and ends, and the read-back would report a change that nothing shows.
    const std::vector<DesktopWindow> desktops = FindDesktop();
    if (desktops.empty()) {
        std::fprintf(stderr, "zorim: LXDE: pcmanfm's desktop is not running on display \"%s\"\n",
                     m_environment.Get("DISPLAY").c_str());
        return false;
    }
    const std::optional<Items> before = ReadItems(ItemsFile(m_profileFolder, 0));
    if (!before) return false;
    PendingLink link(m_links, path);
    if (!link) return false;
    const std::string mode = LxdeModeToAsk(before->mode);
    if (!HandOver(*link, mode)) return false;
    // The command reaches the first monitor only; the others read their settings when the desktop
    // starts, so the desktop is started again (it has a desktop window on each monitor).
    const bool everywhere =
        desktops.size() < 2 || ShowOnEveryMonitor(*link, mode, desktops.front(), desktops.size());
    link.Keep();  // the first monitor shows it whatever the others do
    return everywhere;
}

std::optional<std::string> LxdeWallpaper::Current() {
    FindDesktop();  // without one, the profile last seen is read
    const std::optional<Items> items = ReadItems(ItemsFile(m_profileFolder, 0));
    if (!items) return std::nullopt;
    if (items->wallpaper.empty()) return "";
    return m_links.Original(items->wallpaper);
}

}  // namespace zorim::platform

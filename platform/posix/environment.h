#pragma once

#include <map>
#include <string>
#include <vector>

namespace zorim::platform {

// The parts of the process environment that choose and configure a backend. Tests pass their
// own; the program passes its own environment (FromProcess).
struct Environment {
    std::map<std::string, std::string> variables;

    static Environment FromProcess();
    // The variable's value, or the empty text when it is not set.
    std::string Get(const std::string& name) const;
    // Every variable as NAME=value, as a program started with this environment gets it.
    std::vector<std::string> Entries() const;
};

// The folder of the user's settings: $XDG_CONFIG_HOME, else ~/.config.
std::string ConfigFolder(const Environment& environment);
// The folder of the user's data: $XDG_DATA_HOME, else ~/.local/share.
std::string DataFolder(const Environment& environment);
// The folder of the user's cache: $XDG_CACHE_HOME, else ~/.cache.
std::string CacheFolder(const Environment& environment);
// The program's own folder in the user's cache: the files that desktops are handed in place of
// a bitmap (fresh links, converted copies), of every backend.
std::string WallpaperCacheFolder(const Environment& environment);
// The system's settings folders, most important first: $XDG_CONFIG_DIRS, else /etc/xdg.
std::vector<std::string> SystemConfigFolders(const Environment& environment);
// The system's data folders, most important first: $XDG_DATA_DIRS, else /usr/local/share and
// /usr/share.
std::vector<std::string> SystemDataFolders(const Environment& environment);
// The entries of a colon-separated list such as PATH or XDG_CURRENT_DESKTOP, in order, without
// the empty ones.
std::vector<std::string> SplitList(const std::string& list);
// The absolute folders of a colon-separated list such as PATH or XDG_CONFIG_DIRS, in order. A
// relative one is left out: it would mean a different folder in every working directory.
std::vector<std::string> AbsoluteFolders(const std::string& list);

}  // namespace zorim::platform

#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorim::platform {

// How the wallpaper of one kind of desktop is set and read back. One implementation file per
// desktop; the program picks one at start from the session's environment.
class WallpaperBackend {
public:
    virtual ~WallpaperBackend() = default;

    // A short name for messages: "GNOME", "XFCE", "X11", "built-in", ...
    virtual std::string Name() const = 0;
    // One line for the user on standard error at start: the name and anything worth knowing.
    virtual std::string Describe() const { return Name(); }

    // Makes the file the desktop's wallpaper. True only when the desktop took it; a file that is
    // missing or is no readable bitmap is refused. The empty path asks for no wallpaper.
    virtual bool Set(const std::string& path) = 0;

    // The current wallpaper as a local path; the empty text when the desktop has none set;
    // nothing when the desktop cannot be read.
    virtual std::optional<std::string> Current() = 0;

    // True when the desktop shows this file already, so that setting it again has nothing to do.
    virtual bool Shows(const std::string& path) { return Current() == path; }
};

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
// The folder of the user's cache: $XDG_CACHE_HOME, else ~/.cache.
std::string CacheFolder(const Environment& environment);
// The system's settings folders, most important first: $XDG_CONFIG_DIRS, else /etc/xdg.
std::vector<std::string> SystemConfigFolders(const Environment& environment);
// The absolute folders of a colon-separated list such as PATH or XDG_CONFIG_DIRS, in order. A
// relative one is left out: it would mean a different folder in every working directory.
std::vector<std::string> AbsoluteFolders(const std::string& list);

}  // namespace zorim::platform

#pragma once

#include <optional>
#include <string>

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

}  // namespace zorim::platform

#pragma once

#include <optional>
#include <string>

#include "platform/linux/images/converted_copies.h"
#include "platform/posix/environment.h"

namespace zorim::platform {

// What a desktop that draws its wallpaper with the system's image loader (GNOME, Cinnamon,
// MATE, XFCE) is handed for a bitmap: the bitmap itself where the loader reads BMP, which costs
// nothing, else a PNG copy in the cache folder, no larger than the largest screen needs.
class DesktopPictures {
public:
    explicit DesktopPictures(const Environment& environment);

    // The names a desktop's setting can hold: any bytes (a URI escapes them), or UTF-8 only.
    enum class Names { AnyBytes, Utf8 };
    struct Picture {
        std::string path;
        bool freshCopy = false;
    };

    // The file to hand the desktop for the bitmap; nothing when the bitmap is missing or no
    // readable bitmap, or when its copy could not be written. A name the setting cannot hold
    // goes as a copy, whose name it can.
    std::optional<Picture> For(const std::string& bitmap, Names names);
    // The desktop did not take the picture: a copy made for it alone goes again.
    void Refused(const Picture& picture);
    // The bitmap a handed-over file stands for.
    std::string Original(const std::string& path) const { return m_copies.Original(path); }
    // How bitmaps are handed over, for the line that describes the desktop at start.
    std::string Describe() const;

private:
    Environment m_environment;
    ConvertedCopies m_copies;
};

}  // namespace zorim::platform

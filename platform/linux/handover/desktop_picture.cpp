#include "desktop_picture.h"

#include <glib.h>

#include <QSize>

#include "image_loader.h"
#include "platform/linux/x11/x11_connection.h"

namespace zorim::platform {

namespace {

// The size of the largest X screen of the session; empty where no display can be reached, as
// under a Wayland session without X compatibility.
QSize LargestScreen(const Environment& environment) {
    const XConnection x(environment.Get("DISPLAY"));
    QSize largest;
    for (const xcb_screen_t* screen : x.Screens()) {
        largest = largest.expandedTo(QSize(screen->width_in_pixels, screen->height_in_pixels));
    }
    return largest;
}

bool IsUtf8(const std::string& text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace

DesktopPictures::DesktopPictures(const Environment& environment)
    : m_environment(environment), m_copies(WallpaperCacheFolder(environment)) {}

std::optional<DesktopPictures::Picture> DesktopPictures::For(const std::string& bitmap,
                                                             Names names) {
    const bool nameFits = names == Names::AnyBytes || IsUtf8(bitmap);
    if (nameFits && ImageLoaderReadsBmp(m_environment)) {
        if (!ImageLoaderTakesBitmap(bitmap)) return std::nullopt;
        return Picture{bitmap, false};
    }
    // The screen is asked only when a copy must be made.
    std::optional<ConvertedCopies::Copy> copy =
        m_copies.For(bitmap, [this] { return LargestScreen(m_environment); });
    if (!copy) return std::nullopt;
    Picture picture{copy->path, copy->fresh};
    // The copy's name is UTF-8 unless the cache folder's is not.
    if (names == Names::Utf8 && !IsUtf8(picture.path)) {
        Refused(picture);
        return std::nullopt;
    }
    return picture;
}

void DesktopPictures::Refused(const Picture& picture) {
    if (picture.freshCopy) m_copies.Discard(picture.path);
}

std::string DesktopPictures::Describe() const {
    if (ImageLoaderReadsBmp(m_environment)) {
        return "bitmaps are handed over as they are, as the image loader reads BMP";
    }
    return "the image loader reads no BMP: bitmaps are set as PNG copies in " + m_copies.folder();
}

}  // namespace zorim::platform

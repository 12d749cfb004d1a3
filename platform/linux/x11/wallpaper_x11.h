#pragma once

#include <optional>
#include <string>

#include "platform/posix/environment.h"
#include "platform/posix/wallpaper_backend.h"
#include "platform/posix/wallpaper_builtin.h"

namespace zorim::platform {

// The wallpaper of a bare X11 session (a window manager without a desktop of its own): the
// bitmap, scaled to cover each monitor on its own, becomes the background of the screen's root
// window, and is published in _XROOTPMAP_ID and ESETROOT_PMAP_ID so that terminals and
// compositors draw it too. Where a desktop program's window covers the root, the root is still
// drawn but the set fails, naming that program: its own picture is what the user sees. The root
// window gives no path back, so the path of the last wallpaper set is kept in the built-in
// record.
class X11Wallpaper : public WallpaperBackend {
public:
    explicit X11Wallpaper(const Environment& environment);

    std::string Name() const override { return "X11"; }
    std::string Describe() const override;
    bool Set(const std::string& path) override;
    std::optional<std::string> Current() override;
    // The root window cannot be read back, and a new X session starts with it black: a picture
    // is always drawn again. With none recorded, the root window is left as it is.
    bool Shows(const std::string& path) override { return path.empty() && Current() == path; }

private:
    std::string m_display;
    BuiltinWallpaper m_record;
};

}  // namespace zorim::platform

#include "wallpaper_x11.h"

#include <xcb/xcb.h>

#include <QRect>
#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "background_upload.h"
#include "root_background.h"
#include "x11_connection.h"
#include "x11_screen.h"

namespace zorim::platform {

namespace {

// Desktop programs that show the root window's picture (published in _XROOTPMAP_ID) as their
// own background, by WM_CLASS instance. None of the desktops tried so far does: pcmanfm,
// pcmanfm-qt, caja, xfdesktop and plasmashell each paint a picture of their own over the root.
constexpr std::array<const char*, 0> kShowTheRootPicture{};

bool ShowsTheRootPicture(const DesktopWindow& window) {
    return std::any_of(kShowTheRootPicture.begin(), kShowTheRootPicture.end(),
                       [&](const char* instance) { return window.instance == instance; });
}

// The desktop window of a program that hides the root window's picture from the user, if any.
std::optional<DesktopWindow> HidingDesktop(const XConnection& x,
                                           const std::vector<std::vector<QRect>>& monitors) {
    const std::vector<const xcb_screen_t*> screens = x.Screens();
    for (std::size_t i = 0; i < screens.size() && i < monitors.size(); ++i) {
        for (const DesktopWindow& window : CoveringDesktopWindows(x, screens[i], monitors[i])) {
            if (!ShowsTheRootPicture(window)) return window;
        }
    }
    return std::nullopt;
}

}  // namespace

X11Wallpaper::X11Wallpaper(const Environment& environment)
    : m_display(environment.Get("DISPLAY")), m_record(environment) {}

std::string X11Wallpaper::Describe() const {
    return "X11 (the root window of display " + m_display +
           "; the path of the wallpaper set is kept in " + m_record.file().string() + ")";
}

bool X11Wallpaper::Set(const std::string& path) {
    const XConnection x(m_display);
    if (!x.connected()) {
        std::fprintf(stderr, "zorim: X11: %s\n", x.problem().c_str());
        return false;
    }
    // Asked once for the set, as each is a round trip or more: the pictures are made to cover
    // these monitors, and a desktop window is looked for over them.
    std::vector<std::vector<QRect>> monitors;
    for (const xcb_screen_t* screen : x.Screens()) monitors.push_back(x.Monitors(screen));

    std::vector<xcb_pixmap_t> pixmaps;
    if (!path.empty()) {
        std::optional<std::vector<xcb_pixmap_t>> made =
            MakeKeptBackgrounds(m_display, path, monitors);
        if (!made) return false;
        pixmaps = std::move(*made);
    }
    if (!ShowBackgrounds(x, pixmaps)) return false;
    // A desktop program's window over the root hides what was drawn: reported as set, the change
    // would never be seen.
    if (const std::optional<DesktopWindow> hiding = HidingDesktop(x, monitors)) {
        std::fprintf(stderr,
                     "zorim: X11: the root window is drawn, but the desktop window of %s covers it "
                     "and shows a picture of its own; that desktop's own settings decide what is "
                     "seen\n",
                     DescribeClass(*hiding).c_str());
        return false;
    }
    // The screen shows the picture: the set succeeded. The record only lets a later start give
    // the path back, so a record that cannot be written (a read-only settings folder) is said
    // on its own and does not turn the set into a failure.
    if (const auto recorded = m_record.Record(path); !recorded) {
        std::fprintf(stderr, "zorim: the wallpaper is set, but could not be recorded in %s: %s\n",
                     m_record.file().c_str(), recorded.reason.c_str());
    }
    return true;
}

std::optional<std::string> X11Wallpaper::Current() {
    return m_record.Current();
}

}  // namespace zorim::platform

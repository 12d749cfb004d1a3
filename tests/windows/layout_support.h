#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "app/windows/frmMain.h"
#include "app/windows/frmSelectPath.h"
#include "rotation/window_layout.h"

// The two windows' layouts as the tests measure them: which control is which, and where its
// twips fall in pixels. Shared by the in-process tests and the one that starts the program.
namespace zorim::windows_test {

namespace aw = app::windows;

// The controls' ids by their names in the layout, written out here, so that a control created
// under another name's id is found out.
inline const std::pair<std::string_view, int> kMainIds[] = {
    {"cmdNow", aw::cmdNow},
    {"txtMinutes", aw::txtMinutes},
    {"chkChangeOnLoad", aw::chkChangeOnLoad},
    {"cmdSetPath", aw::cmdSetPath},
    {"chkRandom", aw::chkRandom},
    {"txtBitmapCaption", aw::txtBitmapCaption},
    {"Label1(0)", aw::Label1_0},
    {"Label1(1)", aw::Label1_1},
    {"lblNextChange", aw::lblNextChange},
    {"lblCurrentPath", aw::lblCurrentPath},
    {"Label2", aw::Label2},
};
inline const std::pair<std::string_view, int> kSelectPathIds[] = {
    {"ctrDrive", aw::ctrDrive},
    {"ctrDirectory", aw::ctrDirectory},
    {"cmdCancel", aw::cmdCancel},
    {"cmdOK", aw::cmdOK},
    {"lblHowManyFiles", aw::lblHowManyFiles},
};

inline std::string Str(const RECT& rect) {
    return std::to_string(rect.left) + ',' + std::to_string(rect.top) + ' ' +
           std::to_string(rect.right) + ',' + std::to_string(rect.bottom);
}

// A place in twips as a rectangle in pixels at the DPI: 1440 twips to the inch.
inline RECT AtDpi(const Twips& place, int dpi) {
    const auto px = [dpi](int twips) { return MulDiv(twips, dpi, 1440); };
    return RECT{px(place.left), px(place.top), px(place.left) + px(place.width),
                px(place.top) + px(place.height)};
}

// The control's rectangle in its window's inner area.
inline RECT PlaceIn(HWND window, HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Whether the rectangles differ by at most a pixel on each side: the system rounds the frame
// and the inner area of a window on its own at other DPIs than 96.
inline bool WithinAPixel(const RECT& a, const RECT& b) {
    return std::abs(a.left - b.left) <= 1 && std::abs(a.top - b.top) <= 1 &&
           std::abs(a.right - b.right) <= 1 && std::abs(a.bottom - b.bottom) <= 1;
}

}  // namespace zorim::windows_test

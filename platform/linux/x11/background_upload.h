#pragma once

#include <xcb/xcb.h>

#include <QRect>
#include <optional>
#include <string>
#include <vector>

namespace zorim::platform {

// The background of each screen of the display, drawn from the bitmap into new pixmaps, in the
// order of the display's screens: the picture scaled to cover each monitor on its own, as one
// picture stretched across several would be cut at their edges and distorted. `monitors` holds
// each screen's monitors, as XConnection::Monitors gives them, in the same order.
//
// The pixmaps outlive this program, as the desktop shows them until the next change: they are
// made on a connection of their own whose resources the server keeps when it closes, so that
// nothing else of ours is kept with them, and whose client the next setter ends to free them
// (see ShowBackgrounds). Nothing when the display cannot be reached, the bitmap cannot be read
// (said on standard error, with the reason) or a background cannot be made.
std::optional<std::vector<xcb_pixmap_t>> MakeKeptBackgrounds(
    const std::string& display, const std::string& path,
    const std::vector<std::vector<QRect>>& monitors);

}  // namespace zorim::platform

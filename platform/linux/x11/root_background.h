#pragma once

#include <xcb/xcb.h>

#include <vector>

#include "x11_connection.h"

namespace zorim::platform {

// Makes each screen's pixmap, in the order of the display's screens, the background of its root
// window, and publishes it in the two properties that other programs read: _XROOTPMAP_ID, from
// which terminals and compositors draw the desktop's picture under their own windows, and
// ESETROOT_PMAP_ID, by which a setter whose pixmaps outlive it hands them to the next setter to
// free. A screen with no pixmap given turns plain black, its properties deleted.
//
// The pixmaps must have been made on a connection of their own kept by the server (closed down
// with RetainPermanent): freeing a setter's pixmaps means ending that connection's client. When
// both properties still name the same pixmap, nobody else took it over, and its owner is ended
// once the new pixmap shows; a pixmap another client only named is left alone.
//
// The swap runs under a server grab: no other client sees a root whose properties name a freed
// pixmap or disagree with its picture, and two setters cannot both end the same owner and leave
// each other's pixmap unnamed. False when any request failed; the pixmaps given are then freed
// too, as nobody would keep them.
bool ShowBackgrounds(const XConnection& x, const std::vector<xcb_pixmap_t>& pixmaps);

}  // namespace zorim::platform

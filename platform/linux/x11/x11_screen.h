#pragma once

#include <xcb/xcb.h>

#include <QRect>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "x11_connection.h"

namespace zorim::platform {

// A window of type _NET_WM_WINDOW_TYPE_DESKTOP, named by its WM_CLASS.
struct DesktopWindow {
    xcb_window_t window = XCB_NONE;
    std::string instance;  // WM_CLASS's first part, the program's own name
    std::string className;
    std::uint32_t pid = 0;  // _NET_WM_PID: the process on the X server's machine, 0 when unsaid
};

// The desktop windows that cover most of a monitor of the screen, and so hide its root window:
// those in _NET_CLIENT_LIST where a window manager publishes one, and the root's own children.
// Only windows that are viewable count. `monitors` are the screen's (XConnection::Monitors).
std::vector<DesktopWindow> CoveringDesktopWindows(const XConnection& x, const xcb_screen_t* screen,
                                                  const std::vector<QRect>& monitors);

// The same for the first screen of a display; nothing when it cannot be reached.
std::optional<std::vector<DesktopWindow>> CoveringDesktopWindows(const std::string& display);

// How a desktop that keeps a picture per monitor and workspace sees a display's first screen.
struct MonitorsAndWorkspaces {
    // The connectors' names ("HDMI-1") as GTK gives them: the first output of each active RandR
    // monitor, where it is connected; for a server older than RandR 1.5, each connected output
    // that shows a picture. Empty where the server has no RandR.
    std::vector<std::string> connectors;
    // The workspaces the window manager publishes (_NET_NUMBER_OF_DESKTOPS), 1 where it does not.
    int workspaces = 1;
};
// Nothing when the display cannot be reached.
std::optional<MonitorsAndWorkspaces> ReadMonitorsAndWorkspaces(const std::string& display);

// "instance" ("Class"), as a window's WM_CLASS is written in messages.
std::string DescribeClass(const DesktopWindow& window);

}  // namespace zorim::platform

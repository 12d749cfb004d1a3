/*
 * Finds the desktop windows that hide a screen's root window, and reads the connector names and
 * workspace count a per-monitor wallpaper needs. CoveringDesktopWindows merges the client list
 * with the root's children. It keeps windows whose _NET_WM_WINDOW_TYPE lists the desktop type,
 * that are viewable, and that cover three quarters of some monitor, then reads their WM_CLASS and
 * _NET_WM_PID. The overloads taking a display name open their own connection for the call, use
 * only its first screen, and close it on return. Each query is a blocking round trip, and a failed
 * reply is skipped rather than reported.
 */
#include "x11_screen.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/linux/c_owner.h"

namespace zorim::platform {

namespace {

// Reads up to 1 << 16 32-bit values of any type, so it serves both atom lists and the CARDINAL of
// _NET_NUMBER_OF_DESKTOPS. A missing property, one of another format, or a name of XCB_ATOM_NONE
// (an error, hence no reply) gives an empty list.
std::vector<xcb_atom_t> AtomsProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name) {
    // A window lists a few types at most; a client list holds one atom per window.
    const XcbReplyOwner<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16), nullptr));
    std::vector<xcb_atom_t> values;
    if (!reply || reply->format != 32) return values;
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes; four of them make one value.
    const int length = xcb_get_property_value_length(reply.get()) / 4;
    values.assign(data, data + length);
    return values;
}

// The windows that may be desktops: the window manager's clients and the root's children, once
// each.
std::vector<xcb_window_t> Candidates(const XConnection& x, xcb_window_t root) {
    xcb_connection_t* c = x.get();
    std::vector<xcb_window_t> windows = AtomsProperty(c, root, x.ExistingAtom("_NET_CLIENT_LIST"));
    const XcbReplyOwner<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        windows.insert(windows.end(), children,
                       children + xcb_query_tree_children_length(tree.get()));
    }
    // A window can be both a listed client and a child of the root. Sorting and removing
    // neighbours leaves each id once, in ascending order.
    std::sort(windows.begin(), windows.end());
    windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
    return windows;
}

// The window's area on the screen, or nothing when it is not viewable.
std::optional<QRect> ViewableArea(xcb_connection_t* c, xcb_window_t window, xcb_window_t root) {
    const XcbReplyOwner<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    // Viewable means the window and all its ancestors are mapped; an unmapped desktop window hides
    // nothing.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
    const XcbReplyOwner<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    // A window manager's frame puts the window elsewhere than its own geometry says.
    const XcbReplyOwner<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
    if (!geometry || !origin) return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

// "Most of a monitor": a desktop window may leave a strip for a panel, yet still hide the rest.
bool CoversMost(const QRect& area, const QRect& monitor) {
    // Three quarters of the monitor's area must be shared, with the products taken in 64 bits. For
    // a 1920x1080 monitor and a window leaving a 40-pixel panel strip, 1920x1040x4 = 7,987,200
    // against 1920x1080x3 = 6,220,800, so it covers.
    const QRect shared = area.intersected(monitor);
    return std::int64_t{shared.width()} * shared.height() * 4 >=
           std::int64_t{monitor.width()} * monitor.height() * 3;
}

DesktopWindow ClassOf(const XConnection& x, xcb_window_t window) {
    xcb_connection_t* c = x.get();
    // Reads up to 256 units of 4 bytes, 1024 bytes, of type STRING; any other format leaves both
    // names empty.
    const XcbReplyOwner<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    DesktopWindow desktop{window, "", ""};
    if (reply && reply->format == 8) {
        // Two texts, each ending in a null byte.
        const char* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
        const std::string value(
            data, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
        // For "desk\0Desk\0", instance becomes "desk" and className "Desk", with its trailing null
        // cut off. With no null at all, the whole value is the instance and the class stays empty.
        const std::size_t end = value.find('\0');
        desktop.instance = value.substr(0, end);
        if (end != std::string::npos) {
            desktop.className = value.substr(end + 1);
            desktop.className.erase(
                std::find(desktop.className.begin(), desktop.className.end(), '\0'),
                desktop.className.end());
        }
    }
    const XcbReplyOwner<xcb_get_property_reply_t> pid(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, x.ExistingAtom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    // The pid is taken only from exactly one 32-bit value, and memcpy reads it without assuming
    // alignment; otherwise pid stays 0.
    if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) == 4) {
        std::memcpy(&desktop.pid, xcb_get_property_value(pid.get()), sizeof desktop.pid);
    }
    return desktop;
}

// Whether an output counts only while it shows a picture (has a CRTC), as for servers older
// than RandR 1.5, whose monitors are their outputs.
enum class Showing { Any, Picture };

// An output's name when it is connected, and shows a picture where that is asked.
std::optional<std::string> ConnectedOutputName(xcb_connection_t* c, xcb_randr_output_t output,
                                               xcb_timestamp_t timestamp, Showing showing) {
    const XcbReplyOwner<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
        c, xcb_randr_get_output_info(c, output, timestamp), nullptr));
    // Only DISCONNECTED is refused, so an output whose connection state is unknown still counts as
    // connected.
    if (!info || info->connection == XCB_RANDR_CONNECTION_DISCONNECTED) return std::nullopt;
    if (showing == Showing::Picture && info->crtc == XCB_NONE) return std::nullopt;
    // The name is not null-terminated; its length comes with it.
    const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get()));
    return std::string(name,
                       static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
}

std::vector<std::string> Connectors(const XConnection& x, xcb_window_t root) {
    xcb_connection_t* c = x.get();
    std::vector<std::string> names;
    const XConnection::Randr randr = x.RandrLevel();
    // Without RandR there are no connector names, and the list is empty.
    if (randr == XConnection::Randr::None) return names;
    const XcbReplyOwner<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, root), nullptr));
    if (!resources) return names;
    const xcb_timestamp_t timestamp = resources->config_timestamp;
    // With RandR 1.5, each active monitor is named by its first output, in the server's order, and
    // a monitor with no outputs adds no name. Showing::Any is used because an active monitor
    // already shows a picture.
    if (randr == XConnection::Randr::Monitors) {
        const XcbReplyOwner<xcb_randr_get_monitors_reply_t> reply(
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
        // A failed monitors request returns an empty list here; it does not go on to the outputs.
        if (!reply) return names;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem != 0;
             xcb_randr_monitor_info_next(&it)) {
            if (xcb_randr_monitor_info_outputs_length(it.data) == 0) continue;
            const xcb_randr_output_t first = xcb_randr_monitor_info_outputs(it.data)[0];
            if (auto name = ConnectedOutputName(c, first, timestamp, Showing::Any)) {
                names.push_back(*name);
            }
        }
        return names;
    }
    const xcb_randr_output_t* outputs =
        xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    // Without RandR 1.5, every output of the screen's resources is asked about, each a round trip,
    // and only those with a CRTC are named.
    for (int i = 0; i < count; ++i) {
        if (auto name = ConnectedOutputName(c, outputs[i], timestamp, Showing::Picture)) {
            names.push_back(*name);
        }
    }
    return names;
}

int Workspaces(const XConnection& x, xcb_window_t root) {
    const std::vector<xcb_atom_t> count =
        AtomsProperty(x.get(), root, x.ExistingAtom("_NET_NUMBER_OF_DESKTOPS"));
    // A missing property or a count of 0 gives 1; a count of 4 gives 4.
    return count.empty() || count.front() == 0 ? 1 : static_cast<int>(count.front());
}

}  // namespace

std::vector<DesktopWindow> CoveringDesktopWindows(const XConnection& x, const xcb_screen_t* screen,
                                                  const std::vector<QRect>& monitors) {
    xcb_connection_t* c = x.get();
    std::vector<DesktopWindow> found;
    const xcb_atom_t type = x.ExistingAtom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktop = x.ExistingAtom("_NET_WM_WINDOW_TYPE_DESKTOP");
    // Atoms that no client ever made cannot name any window's type.
    if (type == XCB_ATOM_NONE || desktop == XCB_ATOM_NONE) return found;
    // Candidates come sorted by window id, so found is in that order too.
    for (const xcb_window_t window : Candidates(x, screen->root)) {
        const std::vector<xcb_atom_t> types = AtomsProperty(c, window, type);
        if (std::find(types.begin(), types.end(), desktop) == types.end()) continue;
        const std::optional<QRect> area = ViewableArea(c, window, screen->root);
        if (!area) continue;
        // A window counts when it covers most of any one monitor; covering parts of several, none
        // of them mostly, is not enough.
        if (std::none_of(monitors.begin(), monitors.end(),
                         [&](const QRect& monitor) { return CoversMost(*area, monitor); })) {
            continue;
        }
        found.push_back(ClassOf(x, window));
    }
    return found;
}

std::optional<std::vector<DesktopWindow>> CoveringDesktopWindows(const std::string& display) {
    // The connection lives for this call only and is closed on return.
    const XConnection x(display);
    const std::vector<const xcb_screen_t*> screens = x.Screens();
    // No screens means the connection failed, which callers see as nullopt rather than as an empty
    // list of windows.
    if (screens.empty()) return std::nullopt;
    return CoveringDesktopWindows(x, screens.front(), x.Monitors(screens.front()));
}

std::optional<MonitorsAndWorkspaces> ReadMonitorsAndWorkspaces(const std::string& display) {
    const XConnection x(display);
    const std::vector<const xcb_screen_t*> screens = x.Screens();
    if (screens.empty()) return std::nullopt;
    // Connectors and workspaces both come from the first screen's root.
    return MonitorsAndWorkspaces{Connectors(x, screens.front()->root),
                                 Workspaces(x, screens.front()->root)};
}

std::string DescribeClass(const DesktopWindow& window) {
    return "\"" + window.instance + "\" (\"" + window.className + "\")";
}

}  // namespace zorim::platform

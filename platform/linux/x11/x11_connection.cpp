/*
 * Holds one xcb connection and answers the queries other X11 code makes through it. The
 * constructor connects only for a non-empty name. connected() and problem() both read
 * xcb_connection_has_error, and the other methods give empty results or XCB_ATOM_NONE when there
 * is no connection. Monitors asks RandrLevel first, which queries the server once and keeps the
 * answer in m_randr; it then takes RandR 1.5 monitors, else active CRTCs, and cuts them to the
 * screen.
 */
#include "x11_connection.h"

#include <xcb/randr.h>

#include <cstdint>
#include <cstring>

#include "platform/linux/c_owner.h"

namespace zorim::platform {

namespace {

// xcb's reason for a connection that failed or broke, in words.
const char* ConnectionError(int error) {
    // The codes are those xcb_connection_has_error returns; any code not listed gets the general
    // text.
    switch (error) {
        case XCB_CONN_ERROR: return "no X server answers there, or it refused this program";
        case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
            return "the server lacks an extension that is needed";
        case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "there is no memory for the connection";
        case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "a request was longer than the server takes";
        case XCB_CONN_CLOSED_PARSE_ERR: return "the display's name cannot be read";
        case XCB_CONN_CLOSED_INVALID_SCREEN: return "the display has no such screen";
        case XCB_CONN_CLOSED_FDPASSING_FAILED: return "a file could not be passed to the server";
        default: return "the connection failed";
    }
}

// Made sends only_if_exists as 0, so the server creates the atom. None sends 1, and the server
// then answers XCB_ATOM_NONE for a name no client has interned.
enum class Missing { Made, None };

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name, Missing missing) {
    // get() is null when no display was named, so Atom and ExistingAtom give XCB_ATOM_NONE there
    // without calling into xcb.
    if (c == nullptr) return XCB_ATOM_NONE;
    const XcbReplyOwner<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c,
                              xcb_intern_atom(c, missing == Missing::None ? 1 : 0,
                                              static_cast<std::uint16_t>(std::strlen(name)), name),
                              nullptr));
    // A null reply, from an error or a broken connection, also yields XCB_ATOM_NONE.
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<QRect> RandrMonitors(xcb_connection_t* c, xcb_window_t root) {
    std::vector<QRect> monitors;
    // Asks only for active monitors (get_active 1). A failed request gives an empty list, which
    // Monitors takes as the cue to try CRTCs.
    const XcbReplyOwner<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
    if (!reply) return monitors;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem != 0;
         xcb_randr_monitor_info_next(&it)) {
        monitors.emplace_back(it.data->x, it.data->y, it.data->width, it.data->height);
    }
    return monitors;
}

// The CRTCs that show something, for servers older than RandR 1.5's monitors.
std::vector<QRect> RandrCrtcs(xcb_connection_t* c, xcb_window_t root) {
    std::vector<QRect> monitors;
    const XcbReplyOwner<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, root), nullptr));
    if (!resources) return monitors;
    const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_crtcs_length(resources.get());
    for (int i = 0; i < count; ++i) {
        // Each CRTC costs one more round trip. config_timestamp ties the query to the
        // configuration the resources describe.
        const XcbReplyOwner<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
            c, xcb_randr_get_crtc_info(c, crtcs[i], resources->config_timestamp), nullptr));
        // A CRTC with no mode is switched off, and one of zero size shows nothing, so neither
        // counts as a monitor.
        if (crtc && crtc->mode != XCB_NONE && crtc->width > 0 && crtc->height > 0) {
            monitors.emplace_back(crtc->x, crtc->y, crtc->width, crtc->height);
        }
    }
    return monitors;
}

bool HasRandr(xcb_connection_t* c) {
    if (c == nullptr) return false;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_randr_id);
    return extension != nullptr && extension->present != 0;
}

}  // namespace

// With an empty name m_connection stays null, which problem() reports as no display named.
XConnection::XConnection(const std::string& display) : m_display(display) {
    if (!display.empty()) m_connection.reset(xcb_connect(display.c_str(), nullptr));
}

bool XConnection::connected() const {
    return m_connection && xcb_connection_has_error(m_connection.get()) == 0;
}

std::string XConnection::problem() const {
    if (!m_connection) return "no X display is named";
    const int error = xcb_connection_has_error(m_connection.get());
    if (error == 0) return {};
    return "cannot connect to X display " + m_display + ": " + ConnectionError(error);
}

std::vector<const xcb_screen_t*> XConnection::Screens() const {
    std::vector<const xcb_screen_t*> screens;
    if (!connected()) return screens;
    // The pointers point into the setup data xcb keeps for the connection, so they are valid only
    // while this XConnection lives.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(get())); it.rem != 0;
         xcb_screen_next(&it)) {
        screens.push_back(it.data);
    }
    return screens;
}

xcb_atom_t XConnection::Atom(const char* name) const {
    return InternAtom(get(), name, Missing::Made);
}

xcb_atom_t XConnection::ExistingAtom(const char* name) const {
    return InternAtom(get(), name, Missing::None);
}

bool XConnection::Check(xcb_void_cookie_t cookie) const {
    if (!m_connection) return false;
    // xcb_request_check blocks until the server has handled the request, and the owner frees the
    // error it returns. Only cookies from checked requests carry an error here.
    const XcbReplyOwner<xcb_generic_error_t> error(xcb_request_check(get(), cookie));
    return !error;
}

bool XConnection::CheckAll(const std::vector<xcb_void_cookie_t>& cookies) const {
    bool ok = true;
    // Check runs before && so every cookie is waited on and its error consumed, even after one has
    // failed; with ok first, the rest would be skipped.
    for (const xcb_void_cookie_t cookie : cookies) ok = Check(cookie) && ok;
    return ok;
}

XConnection::Randr XConnection::RandrLevel() const {
    if (!m_randr) {
        // None is stored before the query, so a server without RandR is also asked only once.
        m_randr = Randr::None;
        if (HasRandr(get())) {
            const XcbReplyOwner<xcb_randr_query_version_reply_t> version(
                xcb_randr_query_version_reply(get(), xcb_randr_query_version(get(), 1, 5),
                                              nullptr));
            // The client offers 1.5. A server answering 1.4 gets Outputs, and one answering 1.5 or
            // 2.0 gets Monitors. No reply to the version query still counts as Outputs, since the
            // extension is present.
            const bool monitors =
                version && (version->major_version > 1 || version->minor_version >= 5);
            m_randr = monitors ? Randr::Monitors : Randr::Outputs;
        }
    }
    return *m_randr;
}

std::vector<QRect> XConnection::Monitors(const xcb_screen_t* screen) const {
    std::vector<QRect> monitors;
    const Randr randr = RandrLevel();
    // RandR 1.5's monitors first: they know monitors that span or share CRTCs.
    if (randr == Randr::Monitors) monitors = RandrMonitors(get(), screen->root);
    // Also runs when RandR 1.5 found no monitors, so an empty or failed monitor list falls back to
    // CRTCs.
    if (randr != Randr::None && monitors.empty()) monitors = RandrCrtcs(get(), screen->root);
    const QRect whole(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    // Parts off the screen are never seen; a monitor wholly off it is left out.
    std::vector<QRect> shown;
    for (const QRect& monitor : monitors) {
        // For a 3840x1080 screen, a monitor at (1920,0) of 2560x1440 is cut to (1920,0) 1920x1080.
        const QRect part = monitor.intersected(whole);
        if (!part.isEmpty()) shown.push_back(part);
    }
    // With no RandR, or every monitor off the screen, the whole screen is the one monitor, so the
    // result is never empty.
    if (shown.empty()) shown.push_back(whole);
    return shown;
}

}  // namespace zorim::platform

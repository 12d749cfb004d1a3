#include "root_background.h"

#include <cstring>

#include "platform/linux/c_owner.h"

namespace zorim::platform {

namespace {

// The pixmap named by a root window property, or none.
xcb_pixmap_t PixmapProperty(const XConnection& x, xcb_window_t root, xcb_atom_t property) {
    xcb_connection_t* c = x.get();
    const XcbReplyOwner<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, property, XCB_ATOM_PIXMAP, 0, 1), nullptr));
    xcb_pixmap_t pixmap = XCB_NONE;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4) {
        std::memcpy(&pixmap, xcb_get_property_value(reply.get()), sizeof pixmap);
    }
    return pixmap;
}

struct RootAtoms {
    xcb_atom_t root = XCB_ATOM_NONE;      // _XROOTPMAP_ID
    xcb_atom_t esetroot = XCB_ATOM_NONE;  // ESETROOT_PMAP_ID
};

// Shows the pixmap (or, for none, the plain black of the screen) on the screen's root window and
// publishes it. Gives the pixmap whose owner the last setter left to be freed, or none.
xcb_pixmap_t Swap(const XConnection& x, const xcb_screen_t* screen, xcb_pixmap_t pixmap,
                  const RootAtoms& atoms, std::vector<xcb_void_cookie_t>& cookies) {
    xcb_connection_t* c = x.get();
    const xcb_window_t root = screen->root;
    const xcb_pixmap_t oldRoot = PixmapProperty(x, root, atoms.root);
    const xcb_pixmap_t oldEsetroot = PixmapProperty(x, root, atoms.esetroot);
    if (pixmap != XCB_NONE) {
        cookies.push_back(
            xcb_change_window_attributes_checked(c, root, XCB_CW_BACK_PIXMAP, &pixmap));
        for (const xcb_atom_t atom : {atoms.root, atoms.esetroot}) {
            cookies.push_back(xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, root, atom,
                                                          XCB_ATOM_PIXMAP, 32, 1, &pixmap));
        }
    } else {
        const std::uint32_t black = screen->black_pixel;
        cookies.push_back(xcb_change_window_attributes_checked(c, root, XCB_CW_BACK_PIXEL, &black));
        for (const xcb_atom_t atom : {atoms.root, atoms.esetroot}) {
            cookies.push_back(xcb_delete_property_checked(c, root, atom));
        }
    }
    cookies.push_back(xcb_clear_area_checked(c, 0, root, 0, 0, 0, 0));
    const bool handedOver = oldEsetroot != XCB_NONE && oldEsetroot == oldRoot;
    return handedOver && oldRoot != pixmap ? oldRoot : XCB_NONE;
}

}  // namespace

bool ShowBackgrounds(const XConnection& x, const std::vector<xcb_pixmap_t>& pixmaps) {
    xcb_connection_t* c = x.get();
    const RootAtoms atoms{x.Atom("_XROOTPMAP_ID"), x.Atom("ESETROOT_PMAP_ID")};
    bool ok = atoms.root != XCB_ATOM_NONE && atoms.esetroot != XCB_ATOM_NONE;

    // From here to the ungrab, the server serves no other client.
    xcb_grab_server(c);
    std::vector<xcb_pixmap_t> oldOwners;
    if (ok) {
        std::vector<xcb_void_cookie_t> cookies;
        const std::vector<const xcb_screen_t*> screens = x.Screens();
        for (std::size_t i = 0; i < screens.size(); ++i) {
            const xcb_pixmap_t pixmap = i < pixmaps.size() ? pixmaps[i] : XCB_NONE;
            const xcb_pixmap_t old = Swap(x, screens[i], pixmap, atoms, cookies);
            if (old != XCB_NONE) oldOwners.push_back(old);
        }
        ok = x.CheckAll(cookies);
    }
    if (ok) {
        for (const xcb_pixmap_t owner : oldOwners) {
            // The owner may be gone already (one setter's pixmaps on several screens have one
            // owner); that error means there is nothing left to free.
            x.Check(xcb_kill_client_checked(c, owner));
        }
    } else if (!pixmaps.empty()) {
        // Nobody should keep pixmaps that are not shown: ending their owner frees them all.
        x.Check(xcb_kill_client_checked(c, pixmaps.front()));
    }
    return x.Check(xcb_ungrab_server_checked(c)) && ok;
}

}  // namespace zorim::platform

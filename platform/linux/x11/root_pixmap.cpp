/*
 * Works out how a screen's root depth lays out its pixels, and makes, keeps or drops the pixmap a
 * background is drawn into. MakeRootPixmap queues checked requests whose cookies the caller adds
 * to while drawing. KeepRootPixmap must come after the drawing: it frees the graphics context and
 * checks every cookie, keeping the pixmap only when all went through. DropRootPixmap frees both
 * without checking anything.
 */
#include "root_pixmap.h"

#include <bit>

namespace zorim::platform {

std::optional<PixelLayout> LayoutFor(const XConnection& x, const xcb_screen_t* screen) {
    const xcb_setup_t* setup = xcb_get_setup(x.get());
    PixelLayout layout;
    layout.lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    // When no pixmap format matches the root depth, the pad stays 32 and bitsPerPixel stays 0, so
    // the check below refuses the screen.
    std::uint8_t pad = 32;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem != 0; xcb_format_next(&it)) {
        if (it.data->depth == screen->root_depth) {
            layout.bitsPerPixel = it.data->bits_per_pixel;
            pad = it.data->scanline_pad;
        }
    }
    if (layout.bitsPerPixel != 16 && layout.bitsPerPixel != 32) return std::nullopt;
    // The row's bits are rounded up to the pad, then turned into bytes: 1365 pixels at 16 bits is
    // 21840 bits, padded to 21856, so the stride is 2732.
    const std::uint32_t bits = std::uint32_t{screen->width_in_pixels} * layout.bitsPerPixel;
    layout.stride = (bits + pad - 1) / pad * pad / 8;
    for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem != 0;
         xcb_depth_next(&depth)) {
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem != 0;
             xcb_visualtype_next(&visual)) {
            // When the root visual is found under no allowed depth, the loops end and the screen
            // has no layout.
            if (visual.data->visual_id != screen->root_visual) continue;
            // Colour maps of indexed screens are not worth handling for a wallpaper.
            if (visual.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR &&
                visual.data->_class != XCB_VISUAL_CLASS_DIRECT_COLOR) {
                return std::nullopt;
            }
            layout.redMask = visual.data->red_mask;
            layout.greenMask = visual.data->green_mask;
            layout.blueMask = visual.data->blue_mask;
            return layout;
        }
    }
    return std::nullopt;
}

bool TakesPictureRows(const PixelLayout& layout) {
    return layout.bitsPerPixel == 32 && layout.lsbFirst &&
           std::endian::native == std::endian::little && layout.redMask == 0xff0000 &&
           layout.greenMask == 0xff00 && layout.blueMask == 0xff;
}

bool FillsTheScreen(const std::vector<QRect>& monitors, const xcb_screen_t* screen) {
    return monitors.size() == 1 &&
           monitors.front() == QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
}

RootPixmap MakeRootPixmap(const XConnection& x, const xcb_screen_t* screen,
                          std::vector<xcb_void_cookie_t>& cookies) {
    xcb_connection_t* c = x.get();
    // Both ids are only reserved here; the two checked requests below make them on the server.
    RootPixmap made{xcb_generate_id(c), xcb_generate_id(c)};
    cookies.push_back(xcb_create_pixmap_checked(c, screen->root_depth, made.pixmap, screen->root,
                                                screen->width_in_pixels, screen->height_in_pixels));
    cookies.push_back(xcb_create_gc_checked(c, made.gc, made.pixmap, 0, nullptr));
    return made;
}

xcb_pixmap_t KeepRootPixmap(const XConnection& x, const RootPixmap& made,
                            const std::vector<xcb_void_cookie_t>& cookies) {
    xcb_free_gc(x.get(), made.gc);
    if (!x.CheckAll(cookies)) {
        xcb_free_pixmap(x.get(), made.pixmap);
        return XCB_NONE;
    }
    return made.pixmap;
}

void DropRootPixmap(const XConnection& x, const RootPixmap& made) {
    xcb_free_gc(x.get(), made.gc);
    xcb_free_pixmap(x.get(), made.pixmap);
}

}  // namespace zorim::platform

#pragma once

#include <xcb/xcb.h>

#include <QRect>
#include <cstdint>
#include <optional>
#include <vector>

#include "x11_connection.h"

namespace zorim::platform {

// How pixels of a screen's root depth are laid out in an image sent to the server.
struct PixelLayout {
    std::uint8_t bitsPerPixel = 0;
    std::uint32_t stride = 0;  // the bytes of one row of the screen's width
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    bool lsbFirst = true;
};

// The layout of the screen's root visual; nothing for screens whose pixels are neither 16 nor 32
// bits, or indexed through a colour map.
std::optional<PixelLayout> LayoutFor(const XConnection& x, const xcb_screen_t* screen);

// True when the screen's pixels are the picture's own: 32-bit little-endian 0xRRGGBB, nearly
// every screen today. The picture's rows then go to the server unchanged.
bool TakesPictureRows(const PixelLayout& layout);

// True when the one monitor is the whole screen.
bool FillsTheScreen(const std::vector<QRect>& monitors, const xcb_screen_t* screen);

// A new pixmap of the screen's size and a graphics context to draw on it. Every request that
// makes or draws it leaves its cookie in `cookies`, and KeepRootPixmap tells whether they all went
// through.
struct RootPixmap {
    xcb_pixmap_t pixmap = XCB_NONE;
    xcb_gcontext_t gc = XCB_NONE;
};

RootPixmap MakeRootPixmap(const XConnection& x, const xcb_screen_t* screen,
                          std::vector<xcb_void_cookie_t>& cookies);

// The pixmap once every request went through; else it is freed, and none. The graphics context
// goes either way.
xcb_pixmap_t KeepRootPixmap(const XConnection& x, const RootPixmap& made,
                            const std::vector<xcb_void_cookie_t>& cookies);

// Frees the pixmap and its graphics context, drawn or not.
void DropRootPixmap(const XConnection& x, const RootPixmap& made);

}  // namespace zorim::platform

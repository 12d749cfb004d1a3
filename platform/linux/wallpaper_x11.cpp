#include "wallpaper_x11.h"

#include <xcb/xcb.h>

#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bitmap_image.h"
#include "c_owner.h"
#include "x11_screen.h"
#include "x11_shared_image.h"

namespace zorim::platform {

namespace {

bool Connected(const XcbConnectionOwner& connection) {
    return xcb_connection_has_error(connection.get()) == 0;
}

// True when the request went through; the error, if any, is consumed.
bool Check(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    const XcbReplyOwner<xcb_generic_error_t> error(xcb_request_check(c, cookie));
    return !error;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    const XcbReplyOwner<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The pixmap named by a root window property, or none.
xcb_pixmap_t PixmapProperty(xcb_connection_t* c, xcb_window_t root, xcb_atom_t property) {
    const XcbReplyOwner<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, property, XCB_ATOM_PIXMAP, 0, 1), nullptr));
    xcb_pixmap_t pixmap = XCB_NONE;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4) {
        std::memcpy(&pixmap, xcb_get_property_value(reply.get()), sizeof pixmap);
    }
    return pixmap;
}

// How pixels of the screen's root depth are laid out in an image sent to the server.
struct PixelLayout {
    std::uint8_t bitsPerPixel = 0;
    std::uint32_t stride = 0;
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    bool lsbFirst = true;
};

std::optional<PixelLayout> LayoutFor(xcb_connection_t* c, const xcb_screen_t* screen) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    PixelLayout layout;
    layout.lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    std::uint8_t pad = 32;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem != 0; xcb_format_next(&it)) {
        if (it.data->depth == screen->root_depth) {
            layout.bitsPerPixel = it.data->bits_per_pixel;
            pad = it.data->scanline_pad;
        }
    }
    if (layout.bitsPerPixel != 16 && layout.bitsPerPixel != 32) return std::nullopt;
    const std::uint32_t bits = std::uint32_t{screen->width_in_pixels} * layout.bitsPerPixel;
    layout.stride = (bits + pad - 1) / pad * pad / 8;
    for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem != 0;
         xcb_depth_next(&depth)) {
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem != 0;
             xcb_visualtype_next(&visual)) {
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

// One 8-bit colour component placed into a mask of the pixel.
std::uint32_t Place(std::uint32_t component, std::uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask);
    const std::uint32_t value = width >= 8 ? component << (width - 8) : component >> (8 - width);
    return (value << shift) & mask;
}

// Fills `rows` rows of the server's image layout from the picture, for screens whose pixels are
// not the picture's own 32-bit layout.
void Convert(const QImage& image, int firstRow, int rows, const PixelLayout& layout,
             std::vector<std::uint8_t>& out) {
    out.assign(std::size_t{layout.stride} * static_cast<std::size_t>(rows), 0);
    const int bytes = layout.bitsPerPixel / 8;
    for (int y = 0; y < rows; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(firstRow + y));
        std::uint8_t* target = out.data() + std::size_t{layout.stride} * static_cast<unsigned>(y);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = line[x];
            const std::uint32_t pixel =
                Place(static_cast<std::uint32_t>(qRed(rgb)), layout.redMask) |
                Place(static_cast<std::uint32_t>(qGreen(rgb)), layout.greenMask) |
                Place(static_cast<std::uint32_t>(qBlue(rgb)), layout.blueMask);
            for (int b = 0; b < bytes; ++b) {
                const int shift = 8 * (layout.lsbFirst ? b : bytes - 1 - b);
                target[x * bytes + b] = static_cast<std::uint8_t>(pixel >> shift);
            }
        }
    }
}

// True when the screen's pixels are the picture's own: 32-bit little-endian 0xRRGGBB, nearly
// every screen today. The picture's rows then go to the server unchanged.
bool TakesPictureRows(const PixelLayout& layout) {
    return layout.bitsPerPixel == 32 && layout.lsbFirst &&
           std::endian::native == std::endian::little && layout.redMask == 0xff0000 &&
           layout.greenMask == 0xff00 && layout.blueMask == 0xff;
}

bool FillsTheScreen(const std::vector<QRect>& monitors, const xcb_screen_t* screen) {
    return monitors.size() == 1 &&
           monitors.front() == QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
}

// The background of a screen of several monitors, drawn into `screen`: the picture scaled to
// cover each monitor on its own, as one picture stretched across them all would be cut at their
// edges and distorted. The null image when there is no memory for it.
QImage Compose(const QImage& picture, QImage screen, const std::vector<QRect>& monitors) {
    if (screen.isNull()) return {};
    QRegion shown;
    for (const QRect& monitor : monitors) shown += monitor;
    if (shown != QRegion(screen.rect())) screen.fill(Qt::black);  // what no monitor shows
    QPainter painter(&screen);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The part that shows is scaled straight onto the monitor, with no copy in between, and
    // bilinear: the picture was shrunk by a whole factor while it was read, so what is left is
    // mostly less than half, where bilinear loses nothing. A monitor much smaller than the
    // largest one gets the averaging scale, which every pixel of the picture counts in.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const QRect& monitor : monitors) {
        const QRect part = CoverPart(picture.size(), monitor.width(), monitor.height());
        if (part.width() < 2 * monitor.width() && part.height() < 2 * monitor.height()) {
            painter.drawImage(monitor, picture, part);
            continue;
        }
        const QImage scaled = ScaleToCover(picture, monitor.width(), monitor.height());
        if (scaled.isNull()) return {};
        painter.drawImage(monitor.topLeft(), scaled);
    }
    painter.end();
    return screen;
}

// Sends the image to the pixmap in requests no longer than the server takes, converted to its
// pixels where they are not the picture's own. The cookies tell whether they went through.
void SendImage(xcb_connection_t* c, const xcb_screen_t* screen, const PixelLayout& layout,
               const QImage& image, xcb_pixmap_t pixmap, xcb_gcontext_t gc,
               std::vector<xcb_void_cookie_t>& cookies) {
    const bool direct = TakesPictureRows(layout) &&
                        static_cast<std::uint32_t>(image.bytesPerLine()) == layout.stride;
    const std::uint32_t maximum = xcb_get_maximum_request_length(c) * 4;
    const int rowsPerBand =
        std::max(1, static_cast<int>((maximum - 64) / std::max<std::uint32_t>(layout.stride, 1)));
    std::vector<std::uint8_t> converted;
    for (int y = 0; y < image.height(); y += rowsPerBand) {
        const int rows = std::min(rowsPerBand, image.height() - y);
        const std::uint8_t* data = image.constScanLine(y);
        if (!direct) {
            Convert(image, y, rows, layout, converted);
            data = converted.data();
        }
        cookies.push_back(xcb_put_image_checked(
            c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<std::uint16_t>(image.width()),
            static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(y), 0,
            screen->root_depth, layout.stride * static_cast<std::uint32_t>(rows), data));
    }
}

// A new pixmap of the screen's size and a graphics context to draw on it: the cookies tell whether
// they were made. None when they were not asked for.
struct RootPixmap {
    xcb_pixmap_t pixmap = XCB_NONE;
    xcb_gcontext_t gc = XCB_NONE;
};

RootPixmap MakeRootPixmap(xcb_connection_t* c, const xcb_screen_t* screen,
                          std::vector<xcb_void_cookie_t>& cookies) {
    RootPixmap made{xcb_generate_id(c), xcb_generate_id(c)};
    cookies.push_back(xcb_create_pixmap_checked(c, screen->root_depth, made.pixmap, screen->root,
                                                screen->width_in_pixels, screen->height_in_pixels));
    cookies.push_back(xcb_create_gc_checked(c, made.gc, made.pixmap, 0, nullptr));
    return made;
}

// The pixmap once every request went through; else it is freed, and none.
xcb_pixmap_t Finish(xcb_connection_t* c, const RootPixmap& made,
                    const std::vector<xcb_void_cookie_t>& cookies) {
    xcb_free_gc(c, made.gc);
    bool ok = true;
    for (const xcb_void_cookie_t cookie : cookies) ok = Check(c, cookie) && ok;
    if (!ok) {
        xcb_free_pixmap(c, made.pixmap);
        return XCB_NONE;
    }
    return made.pixmap;
}

// Draws the picture, scaled to cover each monitor, into a new root-sized pixmap. None on failure.
// A screen of several monitors is composed in memory shared with the server where it can be,
// which reaches the pixmap without being sent.
xcb_pixmap_t MakeBackground(xcb_connection_t* c, const xcb_screen_t* screen,
                            const std::vector<QRect>& monitors, const QImage& picture) {
    const std::optional<PixelLayout> layout = LayoutFor(c, screen);
    if (!layout) return XCB_NONE;
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    std::unique_ptr<SharedImage> shared;
    QImage image;
    if (FillsTheScreen(monitors, screen)) {
        image = ScaleToCover(picture, width, height);
    } else {
        if (TakesPictureRows(*layout)) shared = SharedImage::Make(c, width, height);
        image =
            Compose(picture, shared ? shared->image() : QImage(width, height, QImage::Format_RGB32),
                    monitors);
    }
    // A picture that could not be scaled (no memory for it) fails the set; it must never turn
    // into a black screen reported as set.
    if (image.isNull()) return XCB_NONE;
    if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return XCB_NONE;

    std::vector<xcb_void_cookie_t> cookies;
    const RootPixmap made = MakeRootPixmap(c, screen, cookies);
    if (shared && shared->Holds(image)) {
        cookies.push_back(shared->Put(made.pixmap, made.gc, screen->root_depth, 0, height, 0));
    } else {
        SendImage(c, screen, *layout, image, made.pixmap, made.gc, cookies);
    }
    return Finish(c, made, cookies);
}

// Takes the rows of a picture of exactly the screen's size as they are decoded, and passes them
// to a new pixmap in bands through memory shared with the server: the server copies one band
// while the next is decoded, and the picture is never held whole on this side.
class BandUpload final : public PictureRows {
public:
    BandUpload(xcb_connection_t* c, const xcb_screen_t* screen) : m_c(c), m_screen(screen) {}

    bool Begin(QSize size) override {
        if (size != QSize(m_screen->width_in_pixels, m_screen->height_in_pixels)) return false;
        m_bandRows = std::clamp(kBandBytes / (4 * size.width()), 1, size.height());
        m_memory = SharedImage::Make(m_c, size.width(), 2 * m_bandRows);
        if (!m_memory) return false;
        m_made = MakeRootPixmap(m_c, m_screen, m_cookies);
        return true;
    }

    QRgb* Row(int y) override {
        if (m_rows == 0 || y < m_top || y >= m_top + m_rows) {
            // Rows come from the top down or from the bottom up: the band reaches on that way.
            const bool upwards = m_rows == 0 ? y > 0 : y < m_top;
            if (!Flush()) return nullptr;
            const int height = m_screen->height_in_pixels;
            m_top = upwards ? std::max(0, y - m_bandRows + 1) : y;
            m_rows = std::min(m_bandRows, upwards ? y + 1 - m_top : height - y);
        }
        return m_memory->Row(m_half * m_bandRows + (y - m_top));
    }

    bool End() override {
        if (!Flush()) return false;
        m_pixmap = Finish(m_c, m_made, m_cookies);
        return m_pixmap != XCB_NONE;
    }

    // The pixmap the picture went to, once End() succeeded.
    xcb_pixmap_t pixmap() const { return m_pixmap; }

private:
    static constexpr int kBandBytes = 512 * 1024;

    // Sends the band that was filled, and waits until the server has read the other one, which
    // is filled next.
    bool Flush() {
        if (m_rows == 0) return true;
        m_sent[m_half] = m_memory->Put(m_made.pixmap, m_made.gc, m_screen->root_depth,
                                       m_half * m_bandRows, m_rows, m_top);
        m_half ^= 1;
        if (m_sent[m_half] && !Check(m_c, *m_sent[m_half])) return false;
        m_sent[m_half].reset();
        return true;
    }

    xcb_connection_t* m_c;
    const xcb_screen_t* m_screen;
    std::unique_ptr<SharedImage> m_memory;  // two bands
    RootPixmap m_made;
    std::vector<xcb_void_cookie_t> m_cookies;
    std::optional<xcb_void_cookie_t> m_sent[2];
    int m_bandRows = 0;
    int m_half = 0;
    int m_top = 0;
    int m_rows = 0;  // in the band being filled
    xcb_pixmap_t m_pixmap = XCB_NONE;
};

// Makes the pixmap (or, for none, the plain black of the screen) the root window's background,
// publishes it, and frees the background that an earlier setter left behind.
bool ShowBackground(xcb_connection_t* c, const xcb_screen_t* screen, xcb_pixmap_t pixmap,
                    xcb_atom_t rootAtom, xcb_atom_t esetrootAtom) {
    const xcb_window_t root = screen->root;
    // Setters that keep their pixmap alive past their own end name it in both properties; when
    // both still agree, nobody else took the pixmap over and its owner can be freed.
    const xcb_pixmap_t oldRoot = PixmapProperty(c, root, rootAtom);
    const xcb_pixmap_t oldEsetroot = PixmapProperty(c, root, esetrootAtom);

    std::vector<xcb_void_cookie_t> cookies;
    if (pixmap != XCB_NONE) {
        cookies.push_back(
            xcb_change_window_attributes_checked(c, root, XCB_CW_BACK_PIXMAP, &pixmap));
        for (const xcb_atom_t atom : {rootAtom, esetrootAtom}) {
            cookies.push_back(xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, root, atom,
                                                          XCB_ATOM_PIXMAP, 32, 1, &pixmap));
        }
    } else {
        const std::uint32_t black = screen->black_pixel;
        cookies.push_back(xcb_change_window_attributes_checked(c, root, XCB_CW_BACK_PIXEL, &black));
        for (const xcb_atom_t atom : {rootAtom, esetrootAtom}) {
            cookies.push_back(xcb_delete_property_checked(c, root, atom));
        }
    }
    cookies.push_back(xcb_clear_area_checked(c, 0, root, 0, 0, 0, 0));
    bool ok = true;
    for (const xcb_void_cookie_t cookie : cookies) ok = Check(c, cookie) && ok;
    if (ok && oldEsetroot != XCB_NONE && oldEsetroot == oldRoot && oldRoot != pixmap) {
        // The owner may be gone already; that error means there is nothing left to free.
        Check(c, xcb_kill_client_checked(c, oldEsetroot));
    }
    return ok;
}

// Desktop programs that show the root window's picture (published in _XROOTPMAP_ID) as their
// own background, by WM_CLASS instance. None of the desktops tried so far does: pcmanfm,
// pcmanfm-qt, caja, xfdesktop and plasmashell each paint a picture of their own over the root.
constexpr std::array<const char*, 0> kShowTheRootPicture{};

bool ShowsTheRootPicture(const DesktopWindow& window) {
    return std::any_of(kShowTheRootPicture.begin(), kShowTheRootPicture.end(),
                       [&](const char* instance) { return window.instance == instance; });
}

// The desktop window of a program that hides the root window's picture from the user, if any.
std::optional<DesktopWindow> HidingDesktop(xcb_connection_t* c) {
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem != 0; xcb_screen_next(&it)) {
        for (const DesktopWindow& window :
             CoveringDesktopWindows(c, it.data, MonitorsOf(c, it.data))) {
            if (!ShowsTheRootPicture(window)) return window;
        }
    }
    return std::nullopt;
}

// The background of each screen of the display, drawn from the bitmap into pixmaps that outlive
// this program, as the desktop shows them until the next change. They are made on a connection
// of their own whose resources the server keeps when it closes, so that nothing else of ours is
// kept with them. Nothing when the bitmap cannot be read or a background not made.
std::optional<std::vector<xcb_pixmap_t>> MakeKeptBackgrounds(const std::string& display,
                                                             const std::string& path) {
    const XcbConnectionOwner keeper(xcb_connect(display.c_str(), nullptr));
    if (!Connected(keeper)) return std::nullopt;
    xcb_connection_t* c = keeper.get();
    const xcb_setup_t* setup = xcb_get_setup(c);

    // Each monitor is covered on its own, so the widest and the tallest monitor are all the
    // picture must cover: a bitmap far larger than that is shrunk while it is read, which saves
    // both the time and the memory of the full size.
    // Asked once: each is a round trip to the server.
    std::vector<std::vector<QRect>> monitors;
    QSize largest;
    for (auto it = xcb_setup_roots_iterator(setup); it.rem != 0; xcb_screen_next(&it)) {
        monitors.push_back(MonitorsOf(c, it.data));
        for (const QRect& monitor : monitors.back()) largest = largest.expandedTo(monitor.size());
    }
    // Where one monitor fills the only screen, a picture read at the screen's size is the
    // background as it stands: its rows go to the server as they are decoded.
    const xcb_screen_t* first = xcb_setup_roots_iterator(setup).data;
    const std::optional<PixelLayout> layout = LayoutFor(c, first);
    std::optional<BandUpload> upload;
    if (xcb_setup_roots_length(setup) == 1 && layout && TakesPictureRows(*layout) &&
        FillsTheScreen(monitors.front(), first)) {
        upload.emplace(c, first);
    }
    std::optional<QImage> picture = LoadBitmapImage(path, largest, upload ? &*upload : nullptr);
    if (!picture) return std::nullopt;

    std::vector<xcb_pixmap_t> pixmaps;
    if (upload && picture->isNull()) {  // its rows went to the server as they came
        pixmaps.push_back(upload->pixmap());
    } else {
        if (picture->format() != QImage::Format_RGB32) {
            *picture = picture->convertToFormat(QImage::Format_RGB32);
        }
        std::size_t index = 0;
        for (auto it = xcb_setup_roots_iterator(setup); it.rem != 0; xcb_screen_next(&it)) {
            const xcb_pixmap_t pixmap = MakeBackground(c, it.data, monitors[index++], *picture);
            if (pixmap == XCB_NONE) return std::nullopt;  // closing frees what was made
            pixmaps.push_back(pixmap);
        }
    }
    // Shared memory still attached would be kept with the pixmaps.
    upload.reset();
    if (!Check(c, xcb_set_close_down_mode_checked(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT))) {
        return std::nullopt;
    }
    return pixmaps;
}

}  // namespace

X11Wallpaper::X11Wallpaper(const Environment& environment)
    : m_display(environment.Get("DISPLAY")), m_record(environment) {}

std::string X11Wallpaper::Describe() const {
    return "X11 (the root window of display " + m_display +
           "; the path of the wallpaper set is kept in " + m_record.file().string() + ")";
}

bool X11Wallpaper::Set(const std::string& path) {
    if (m_display.empty()) return false;
    const XcbConnectionOwner display(xcb_connect(m_display.c_str(), nullptr));
    if (!Connected(display)) return false;

    std::vector<xcb_pixmap_t> pixmaps;
    if (!path.empty()) {
        std::optional<std::vector<xcb_pixmap_t>> made = MakeKeptBackgrounds(m_display, path);
        if (!made) return false;
        pixmaps = std::move(*made);
    }

    const xcb_atom_t rootAtom = Atom(display.get(), "_XROOTPMAP_ID");
    const xcb_atom_t esetrootAtom = Atom(display.get(), "ESETROOT_PMAP_ID");
    if (rootAtom == XCB_ATOM_NONE || esetrootAtom == XCB_ATOM_NONE) return false;
    bool ok = true;
    std::size_t index = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(display.get())); it.rem != 0;
         xcb_screen_next(&it), ++index) {
        const xcb_pixmap_t pixmap = index < pixmaps.size() ? pixmaps[index] : XCB_NONE;
        ok = ShowBackground(display.get(), it.data, pixmap, rootAtom, esetrootAtom) && ok;
    }
    if (!ok && !pixmaps.empty()) {
        // Nobody should keep pixmaps that are not shown: freeing their owner frees them all.
        Check(display.get(), xcb_kill_client_checked(display.get(), pixmaps.front()));
    }
    if (!ok) return false;
    // A desktop program's window over the root hides what was drawn: reported as set, the change
    // would never be seen.
    if (const std::optional<DesktopWindow> hiding = HidingDesktop(display.get())) {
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

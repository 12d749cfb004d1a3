#include "wallpaper_x11.h"

#include <xcb/xcb.h>

#include <QRegion>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/linux/c_owner.h"
#include "platform/linux/images/bitmap_image.h"
#include "platform/linux/images/cover_scale.h"
#include "x11_connection.h"
#include "x11_screen.h"
#include "x11_shared_image.h"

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

// How pixels of the screen's root depth are laid out in an image sent to the server.
struct PixelLayout {
    std::uint8_t bitsPerPixel = 0;
    std::uint32_t stride = 0;
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    bool lsbFirst = true;
};

std::optional<PixelLayout> LayoutFor(const XConnection& x, const xcb_screen_t* screen) {
    const xcb_setup_t* setup = xcb_get_setup(x.get());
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

// The background of a screen, drawn into `screen`: the picture scaled to cover each monitor on
// its own, as one picture stretched across several would be cut at their edges and distorted.
// The null image when there is no memory for it.
QImage Compose(const QImage& picture, QImage screen, const std::vector<QRect>& monitors) {
    if (screen.isNull()) return {};
    QRegion shown;
    for (const QRect& monitor : monitors) shown += monitor;
    if (shown.intersected(screen.rect()) != QRegion(screen.rect())) {
        screen.fill(Qt::black);  // what no monitor shows
    }
    for (const QRect& monitor : monitors) {
        if (!DrawCover(picture, monitor, screen)) return {};
    }
    return screen;
}

// Sends the image to the pixmap in requests no longer than the server takes, converted to its
// pixels where they are not the picture's own. The cookies tell whether they went through.
void SendImage(const XConnection& x, const xcb_screen_t* screen, const PixelLayout& layout,
               const QImage& image, xcb_pixmap_t pixmap, xcb_gcontext_t gc,
               std::vector<xcb_void_cookie_t>& cookies) {
    const bool direct = TakesPictureRows(layout) &&
                        static_cast<std::uint32_t>(image.bytesPerLine()) == layout.stride;
    xcb_connection_t* c = x.get();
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

RootPixmap MakeRootPixmap(const XConnection& x, const xcb_screen_t* screen,
                          std::vector<xcb_void_cookie_t>& cookies) {
    xcb_connection_t* c = x.get();
    RootPixmap made{xcb_generate_id(c), xcb_generate_id(c)};
    cookies.push_back(xcb_create_pixmap_checked(c, screen->root_depth, made.pixmap, screen->root,
                                                screen->width_in_pixels, screen->height_in_pixels));
    cookies.push_back(xcb_create_gc_checked(c, made.gc, made.pixmap, 0, nullptr));
    return made;
}

// The pixmap once every request went through; else it is freed, and none.
xcb_pixmap_t Finish(const XConnection& x, const RootPixmap& made,
                    const std::vector<xcb_void_cookie_t>& cookies) {
    xcb_free_gc(x.get(), made.gc);
    if (!x.CheckAll(cookies)) {
        xcb_free_pixmap(x.get(), made.pixmap);
        return XCB_NONE;
    }
    return made.pixmap;
}

// Draws the picture, scaled to cover each monitor, into a new root-sized pixmap. None on failure.
// A picture that is not the screen's own size is composed in memory shared with the server
// where it can be, which reaches the pixmap without being sent.
xcb_pixmap_t MakeBackground(const XConnection& x, const xcb_screen_t* screen,
                            const std::vector<QRect>& monitors, const QImage& picture) {
    const std::optional<PixelLayout> layout = LayoutFor(x, screen);
    if (!layout) return XCB_NONE;
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    std::unique_ptr<SharedImage> shared;
    QImage image;
    if (FillsTheScreen(monitors, screen) && picture.size() == QSize(width, height)) {
        image = picture;
    } else {
        if (TakesPictureRows(*layout)) shared = SharedImage::Make(x, width, height);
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
    const RootPixmap made = MakeRootPixmap(x, screen, cookies);
    if (shared && shared->Holds(image)) {
        cookies.push_back(shared->Put(made.pixmap, made.gc, screen->root_depth, 0, height, 0));
    } else {
        SendImage(x, screen, *layout, image, made.pixmap, made.gc, cookies);
    }
    return Finish(x, made, cookies);
}

// Passes the rows of one area of a pixmap to the server in bands through memory shared with it:
// the server copies one band while the next is filled. Rows come once each, from the top down
// or from the bottom up.
class BandWriter {
public:
    // None where the server cannot share memory with us.
    static std::unique_ptr<BandWriter> Make(const XConnection& x, const RootPixmap& target,
                                            std::uint8_t depth, const QRect& area) {
        const int bandRows = std::clamp(kBandBytes / (4 * area.width()), 1, area.height());
        std::unique_ptr<SharedImage> memory = SharedImage::Make(x, area.width(), 2 * bandRows);
        if (!memory) return nullptr;
        return std::unique_ptr<BandWriter>(
            new BandWriter(x, target, depth, area, std::move(memory), bandRows));
    }

    // Where row y of the area goes, good until the next call; null when the server failed.
    QRgb* Row(int y) {
        if (m_rows == 0 || y < m_top || y >= m_top + m_rows) {
            // The band reaches on the way the rows come.
            const bool upwards = m_rows == 0 ? y > 0 : y < m_top;
            if (!Flush()) return nullptr;
            m_top = upwards ? std::max(0, y - m_bandRows + 1) : y;
            m_rows = std::min(m_bandRows, upwards ? y + 1 - m_top : m_area.height() - y);
        }
        return m_memory->Row(m_half * m_bandRows + (y - m_top));
    }

    // Sends the last band, and waits until the server has read every band.
    bool Finish() {
        bool ok = Flush();
        for (std::optional<xcb_void_cookie_t>& sent : m_sent) {
            if (sent) ok = m_x.Check(*sent) && ok;
            sent.reset();
        }
        return ok;
    }

private:
    static constexpr int kBandBytes = 512 * 1024;

    BandWriter(const XConnection& x, const RootPixmap& target, std::uint8_t depth,
               const QRect& area, std::unique_ptr<SharedImage> memory, int bandRows)
        : m_x(x),
          m_target(target),
          m_depth(depth),
          m_area(area),
          m_memory(std::move(memory)),
          m_bandRows(bandRows) {}

    // Sends the band that was filled, and waits until the server has read the other one, which
    // is filled next.
    bool Flush() {
        if (m_rows == 0) return true;
        m_sent[m_half] = m_memory->Put(m_target.pixmap, m_target.gc, m_depth, m_half * m_bandRows,
                                       m_rows, m_area.y() + m_top, m_area.x());
        m_half ^= 1;
        if (m_sent[m_half] && !m_x.Check(*m_sent[m_half])) return false;
        m_sent[m_half].reset();
        return true;
    }

    const XConnection& m_x;
    RootPixmap m_target;
    std::uint8_t m_depth;
    QRect m_area;
    std::unique_ptr<SharedImage> m_memory;  // two bands
    std::optional<xcb_void_cookie_t> m_sent[2];
    int m_bandRows;
    int m_half = 0;
    int m_top = 0;
    int m_rows = 0;  // in the band being filled
};

// Takes the rows of a picture as they are decoded and makes the screen's background from them
// in a new pixmap, in bands through memory shared with the server, so that the picture is never
// held whole on this side. A picture of the size of the one monitor that fills the screen goes
// as it is; else each monitor's rows are scaled from the two rows of the picture they need, as
// soon as both came. Monitors that overlap, or that would shrink their part of the picture to
// less than half, are left to the composing in memory.
class ScreenUpload final : public PictureRows {
public:
    ScreenUpload(const XConnection& x, const xcb_screen_t* screen, std::vector<QRect> monitors)
        : m_x(x), m_screen(screen), m_monitors(std::move(monitors)) {}

    bool Begin(QSize size) override {
        const QRect whole(0, 0, m_screen->width_in_pixels, m_screen->height_in_pixels);
        m_direct = FillsTheScreen(m_monitors, m_screen) && size == whole.size();
        std::vector<QRect> shown;
        QRegion covered;
        for (const QRect& monitor : m_monitors) {
            const QRect part = monitor.intersected(whole);
            if (part.isEmpty()) continue;
            if (covered.intersects(part)) return false;
            covered += part;
            shown.push_back(part);
            if (m_direct) continue;
            std::optional<CoverScaler> scaler = CoverScaler::Make(size, monitor, part);
            if (!scaler) return false;
            m_scalers.push_back({std::move(*scaler), 0});
        }
        if (shown.empty()) return false;
        m_made = MakeRootPixmap(m_x, m_screen, m_cookies);
        for (const QRect& part : shown) {
            m_writers.push_back(BandWriter::Make(m_x, m_made, m_screen->root_depth, part));
            if (!m_writers.back()) return Abandon();
        }
        if (covered != QRegion(whole)) FillBlack(whole);  // what no monitor shows
        if (!m_direct) {
            for (std::vector<QRgb>& buffer : m_buffers) buffer.resize(std::size_t(size.width()));
        }
        return true;
    }

    QRgb* Row(int y) override {
        if (m_direct) return m_writers.front()->Row(y);
        if (!m_filled) m_upwards = y > 0;
        if (m_filled && !Take(*m_filled)) return nullptr;
        m_filled = y;
        return m_buffers[y & 1].data();
    }

    bool End() override {
        if (!m_direct && (!m_filled || !Take(*m_filled))) return false;
        for (const ScalerAt& at : m_scalers) {
            if (at.done != at.scaler.rows()) return false;
        }
        bool ok = true;
        for (const std::unique_ptr<BandWriter>& writer : m_writers) ok = writer->Finish() && ok;
        m_writers.clear();  // the shared memory is let go before the pixmap is kept
        m_pixmap = Finish(m_x, m_made, m_cookies);
        return ok && m_pixmap != XCB_NONE;
    }

    // The pixmap the picture went to, once End() succeeded.
    xcb_pixmap_t pixmap() const { return m_pixmap; }

private:
    struct ScalerAt {
        CoverScaler scaler;
        int done;  // the rows made so far, from the top or from the bottom
    };

    bool Abandon() {
        m_writers.clear();
        xcb_free_gc(m_x.get(), m_made.gc);
        xcb_free_pixmap(m_x.get(), m_made.pixmap);
        return false;
    }

    void FillBlack(const QRect& whole) {
        const std::uint32_t black = m_screen->black_pixel;
        m_cookies.push_back(xcb_change_gc_checked(m_x.get(), m_made.gc, XCB_GC_FOREGROUND, &black));
        const xcb_rectangle_t all{0, 0, static_cast<std::uint16_t>(whole.width()),
                                  static_cast<std::uint16_t>(whole.height())};
        m_cookies.push_back(
            xcb_poly_fill_rectangle_checked(m_x.get(), m_made.pixmap, m_made.gc, 1, &all));
    }

    // The row of the picture in the buffers, or null when it is not there.
    const QRgb* Source(int y) const {
        return m_have[y & 1] == y ? m_buffers[y & 1].data() : nullptr;
    }

    // Row y of the picture is whole: each monitor makes the rows that it completes. The rows
    // come one way, so each monitor's rows that need this one and the last one are made now.
    bool Take(int y) {
        m_have[y & 1] = y;
        for (std::size_t m = 0; m < m_scalers.size(); ++m) {
            CoverScaler& scaler = m_scalers[m].scaler;
            int& done = m_scalers[m].done;
            for (; done < scaler.rows(); ++done) {
                const int i = m_upwards ? scaler.rows() - 1 - done : done;
                if (m_upwards ? scaler.FirstSource(i) < y : scaler.SecondSource(i) > y) break;
                const QRgb* first = Source(scaler.FirstSource(i));
                const QRgb* second = Source(scaler.SecondSource(i));
                QRgb* out = m_writers[m]->Row(i);
                if (first == nullptr || second == nullptr || out == nullptr) return false;
                scaler.Draw(i, first, second, out);
            }
        }
        return true;
    }

    const XConnection& m_x;
    const xcb_screen_t* m_screen;
    std::vector<QRect> m_monitors;
    bool m_direct = false;
    std::vector<ScalerAt> m_scalers;
    std::vector<std::unique_ptr<BandWriter>> m_writers;  // one for each monitor that shows
    RootPixmap m_made;
    std::vector<xcb_void_cookie_t> m_cookies;
    std::vector<QRgb> m_buffers[2];  // the last two rows of the picture
    int m_have[2] = {-1, -1};        // which rows they are
    std::optional<int> m_filled;     // the row being filled
    bool m_upwards = false;
    xcb_pixmap_t m_pixmap = XCB_NONE;
};

// Makes the pixmap (or, for none, the plain black of the screen) the root window's background,
// publishes it, and frees the background that an earlier setter left behind.
bool ShowBackground(const XConnection& x, const xcb_screen_t* screen, xcb_pixmap_t pixmap,
                    xcb_atom_t rootAtom, xcb_atom_t esetrootAtom) {
    xcb_connection_t* c = x.get();
    const xcb_window_t root = screen->root;
    // Setters that keep their pixmap alive past their own end name it in both properties; when
    // both still agree, nobody else took the pixmap over and its owner can be freed.
    const xcb_pixmap_t oldRoot = PixmapProperty(x, root, rootAtom);
    const xcb_pixmap_t oldEsetroot = PixmapProperty(x, root, esetrootAtom);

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
    const bool ok = x.CheckAll(cookies);
    if (ok && oldEsetroot != XCB_NONE && oldEsetroot == oldRoot && oldRoot != pixmap) {
        // The owner may be gone already; that error means there is nothing left to free.
        x.Check(xcb_kill_client_checked(c, oldEsetroot));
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
std::optional<DesktopWindow> HidingDesktop(const XConnection& x) {
    for (const xcb_screen_t* screen : x.Screens()) {
        for (const DesktopWindow& window : CoveringDesktopWindows(x, screen, x.Monitors(screen))) {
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
    const XConnection keeper(display);
    if (!keeper.connected()) return std::nullopt;
    xcb_connection_t* c = keeper.get();
    const xcb_setup_t* setup = xcb_get_setup(c);

    // Each monitor is covered on its own, so the widest and the tallest monitor are all the
    // picture must cover: a bitmap far larger than that is shrunk while it is read, which saves
    // both the time and the memory of the full size.
    // Asked once: each is a round trip to the server.
    std::vector<std::vector<QRect>> monitors;
    QSize largest;
    for (auto it = xcb_setup_roots_iterator(setup); it.rem != 0; xcb_screen_next(&it)) {
        monitors.push_back(keeper.Monitors(it.data));
        for (const QRect& monitor : monitors.back()) largest = largest.expandedTo(monitor.size());
    }
    // On the only screen, where its pixels are the picture's own, the rows go on to the server
    // as they are decoded, scaled to each monitor on the way where they must be.
    const xcb_screen_t* first = xcb_setup_roots_iterator(setup).data;
    const std::optional<PixelLayout> layout = LayoutFor(keeper, first);
    std::optional<ScreenUpload> upload;
    if (xcb_setup_roots_length(setup) == 1 && layout && TakesPictureRows(*layout)) {
        upload.emplace(keeper, first, monitors.front());
    }
    std::string problem;
    std::optional<QImage> picture =
        LoadBitmapImage(path, largest, upload ? &*upload : nullptr, &problem);
    if (!picture) {
        // The change fails with the program's own message, which has no room for the reason.
        if (!problem.empty()) {
            std::fprintf(stderr, "zorim: cannot read %s: %s\n", path.c_str(), problem.c_str());
        }
        return std::nullopt;
    }

    std::vector<xcb_pixmap_t> pixmaps;
    if (upload && picture->isNull()) {  // its rows went to the server as they came
        pixmaps.push_back(upload->pixmap());
    } else {
        if (picture->format() != QImage::Format_RGB32) {
            *picture = picture->convertToFormat(QImage::Format_RGB32);
        }
        std::size_t index = 0;
        for (auto it = xcb_setup_roots_iterator(setup); it.rem != 0; xcb_screen_next(&it)) {
            const xcb_pixmap_t pixmap =
                MakeBackground(keeper, it.data, monitors[index++], *picture);
            if (pixmap == XCB_NONE) return std::nullopt;  // closing frees what was made
            pixmaps.push_back(pixmap);
        }
    }
    // Shared memory still attached would be kept with the pixmaps.
    upload.reset();
    if (!keeper.Check(xcb_set_close_down_mode_checked(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT))) {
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
    const XConnection x(m_display);
    if (!x.connected()) {
        std::fprintf(stderr, "zorim: X11: %s\n", x.problem().c_str());
        return false;
    }

    std::vector<xcb_pixmap_t> pixmaps;
    if (!path.empty()) {
        std::optional<std::vector<xcb_pixmap_t>> made = MakeKeptBackgrounds(m_display, path);
        if (!made) return false;
        pixmaps = std::move(*made);
    }

    const xcb_atom_t rootAtom = x.Atom("_XROOTPMAP_ID");
    const xcb_atom_t esetrootAtom = x.Atom("ESETROOT_PMAP_ID");
    if (rootAtom == XCB_ATOM_NONE || esetrootAtom == XCB_ATOM_NONE) return false;
    bool ok = true;
    std::size_t index = 0;
    for (const xcb_screen_t* screen : x.Screens()) {
        const xcb_pixmap_t pixmap = index < pixmaps.size() ? pixmaps[index] : XCB_NONE;
        ok = ShowBackground(x, screen, pixmap, rootAtom, esetrootAtom) && ok;
        ++index;
    }
    if (!ok && !pixmaps.empty()) {
        // Nobody should keep pixmaps that are not shown: freeing their owner frees them all.
        x.Check(xcb_kill_client_checked(x.get(), pixmaps.front()));
    }
    if (!ok) return false;
    // A desktop program's window over the root hides what was drawn: reported as set, the change
    // would never be seen.
    if (const std::optional<DesktopWindow> hiding = HidingDesktop(x)) {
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

#include "background_upload.h"

#include <QImage>
#include <QRegion>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <variant>

#include "platform/linux/images/bitmap_image.h"
#include "platform/linux/images/cover_scale.h"
#include "root_pixmap.h"
#include "streamed_upload.h"
#include "x11_connection.h"
#include "x11_shared_image.h"

namespace zorim::platform {

namespace {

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

// The background of a screen, drawn into `screen`: the picture scaled to cover each monitor.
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
               const QImage& image, const RootPixmap& target,
               std::vector<xcb_void_cookie_t>& cookies) {
    const bool direct = TakesPictureRows(layout) &&
                        static_cast<std::uint32_t>(image.bytesPerLine()) == layout.stride;
    const std::uint32_t maximum = xcb_get_maximum_request_length(x.get()) * 4;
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
            x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, target.pixmap, target.gc,
            static_cast<std::uint16_t>(image.width()), static_cast<std::uint16_t>(rows), 0,
            static_cast<std::int16_t>(y), 0, screen->root_depth,
            layout.stride * static_cast<std::uint32_t>(rows), data));
    }
}

// A new pixmap of the screen holding the image, which is the screen's size: copied by the
// server from the shared memory where the image is drawn there, else sent. None on failure.
xcb_pixmap_t PutBackground(const XConnection& x, const xcb_screen_t* screen,
                           const PixelLayout& layout, QImage image, const SharedImage* shared) {
    // A picture that could not be scaled (no memory for it) fails the set; it must never turn
    // into a black screen reported as set.
    if (image.isNull()) return XCB_NONE;
    if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return XCB_NONE;
    std::vector<xcb_void_cookie_t> cookies;
    const RootPixmap made = MakeRootPixmap(x, screen, cookies);
    if (shared != nullptr && shared->Holds(image)) {
        cookies.push_back(
            shared->Put(made.pixmap, made.gc, screen->root_depth, 0, image.height(), 0));
    } else {
        SendImage(x, screen, layout, image, made, cookies);
    }
    return KeepRootPixmap(x, made, cookies);
}

// The background of each screen, made on the connection by one of three routes, the cheapest
// that serves; each exists for what the ones before it cannot take.
// - Streamed: the rows go to the server as they are decoded, in bands through memory shared
//   with it, scaled to each monitor on the way (StreamedUpload). The picture is never held
//   whole on this side, which saves the memory and the time of a picture-sized image. It takes
//   a plain bitmap on the display's only screen whose pixels are the picture's own, with
//   monitors that neither overlap nor shrink the picture to less than half.
// - Shared: the picture, decoded whole, is composed at the screen's size in memory shared with
//   the server, which copies it into the pixmap itself: nothing goes through the socket. For
//   what streaming does not take: other kinds of bitmap, such monitors, several screens.
// - Sent: the picture goes over the connection, in requests of the size the server takes,
//   converted to its pixels where they are not the picture's own. For a server that shares no
//   memory with us (on another machine, in a sandbox, without MIT-SHM) or whose pixels differ;
//   and for a picture that already is the size of the one monitor, which needs no composing.
std::optional<std::vector<xcb_pixmap_t>> UploadBackgrounds(
    const XConnection& x, const std::string& path,
    const std::vector<std::vector<QRect>>& monitors) {
    const std::vector<const xcb_screen_t*> screens = x.Screens();
    if (screens.empty() || monitors.size() != screens.size()) return std::nullopt;
    // Each monitor is covered on its own, so the widest and the tallest monitor are all the
    // picture must cover: a bitmap far larger than that is shrunk while it is read, which saves
    // both the time and the memory of the full size.
    QSize largest;
    for (const std::vector<QRect>& ofScreen : monitors) {
        for (const QRect& monitor : ofScreen) largest = largest.expandedTo(monitor.size());
    }

    // Streamed, where the decoder gives rows and the upload takes them (see StreamedUpload).
    std::optional<StreamedUpload> streamed;
    const std::optional<PixelLayout> firstLayout = LayoutFor(x, screens.front());
    if (screens.size() == 1 && firstLayout && TakesPictureRows(*firstLayout)) {
        streamed.emplace(x, screens.front(), monitors.front());
    }
    std::string problem;
    std::optional<DecodedBitmap> decoded;
    if (streamed) {
        decoded = LoadBitmap(path, largest, *streamed, &problem);
    } else if (std::optional<QImage> image = LoadBitmapImage(path, largest, &problem)) {
        decoded = std::move(*image);
    }
    if (!decoded) {
        // The change fails with the program's own message, which has no room for the reason.
        if (!problem.empty()) {
            std::fprintf(stderr, "zorim: cannot read %s: %s\n", path.c_str(), problem.c_str());
        }
        return std::nullopt;
    }
    if (std::holds_alternative<RowsTaken>(*decoded)) {
        return std::vector<xcb_pixmap_t>{streamed->pixmap()};
    }

    QImage picture = std::get<QImage>(std::move(*decoded));
    if (picture.format() != QImage::Format_RGB32) {
        picture = picture.convertToFormat(QImage::Format_RGB32);
    }
    std::vector<xcb_pixmap_t> pixmaps;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const xcb_screen_t* screen = screens[i];
        const std::optional<PixelLayout> layout = LayoutFor(x, screen);
        if (!layout) return std::nullopt;  // closing frees what was made
        const QSize size(screen->width_in_pixels, screen->height_in_pixels);
        std::unique_ptr<SharedImage> shared;
        QImage image;
        if (FillsTheScreen(monitors[i], screen) && picture.size() == size) {
            image = picture;  // sent as it is
        } else {
            // Shared where the server can share memory and takes the picture's pixels, else sent
            // once composed here.
            if (TakesPictureRows(*layout)) {
                shared = SharedImage::Make(x, size.width(), size.height());
            }
            image = Compose(picture, shared ? shared->image() : QImage(size, QImage::Format_RGB32),
                            monitors[i]);
        }
        const xcb_pixmap_t pixmap = PutBackground(x, screen, *layout, image, shared.get());
        if (pixmap == XCB_NONE) return std::nullopt;
        pixmaps.push_back(pixmap);
    }
    return pixmaps;
}

}  // namespace

std::optional<std::vector<xcb_pixmap_t>> MakeKeptBackgrounds(
    const std::string& display, const std::string& path,
    const std::vector<std::vector<QRect>>& monitors) {
    const XConnection keeper(display);
    if (!keeper.connected()) {
        std::fprintf(stderr, "zorim: X11: %s\n", keeper.problem().c_str());
        return std::nullopt;
    }
    std::optional<std::vector<xcb_pixmap_t>> pixmaps = UploadBackgrounds(keeper, path, monitors);
    // By now the shared memory is detached: still attached, it would be kept with the pixmaps.
    if (!pixmaps || !keeper.Check(xcb_set_close_down_mode_checked(
                        keeper.get(), XCB_CLOSE_DOWN_RETAIN_PERMANENT))) {
        return std::nullopt;
    }
    return pixmaps;
}

}  // namespace zorim::platform

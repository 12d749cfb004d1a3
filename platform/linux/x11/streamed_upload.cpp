#include "streamed_upload.h"

#include <QRegion>
#include <algorithm>
#include <cstdint>

#include "x11_shared_image.h"

namespace zorim::platform {

// Passes the rows of one area of a pixmap to the server in bands through memory shared with it:
// the server copies one band while the next is filled. Rows come once each, from the top down
// or from the bottom up.
class StreamedUpload::BandWriter {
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

StreamedUpload::StreamedUpload(const XConnection& x, const xcb_screen_t* screen,
                               std::vector<QRect> monitors)
    : m_x(x), m_screen(screen), m_monitors(std::move(monitors)) {}

StreamedUpload::~StreamedUpload() = default;

bool StreamedUpload::Begin(QSize size) {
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

QRgb* StreamedUpload::Row(int y) {
    if (m_direct) return m_writers.front()->Row(y);
    if (!m_filled) m_upwards = y > 0;
    if (m_filled && !Take(*m_filled)) return nullptr;
    m_filled = y;
    return m_buffers[y & 1].data();
}

bool StreamedUpload::End() {
    if (!m_direct && (!m_filled || !Take(*m_filled))) return false;
    for (const ScalerAt& at : m_scalers) {
        if (at.done != at.scaler.rows()) return false;
    }
    bool ok = true;
    for (const std::unique_ptr<BandWriter>& writer : m_writers) ok = writer->Finish() && ok;
    m_writers.clear();  // the shared memory is let go before the pixmap is kept
    m_pixmap = KeepRootPixmap(m_x, m_made, m_cookies);
    return ok && m_pixmap != XCB_NONE;
}

bool StreamedUpload::Abandon() {
    m_writers.clear();
    DropRootPixmap(m_x, m_made);
    return false;
}

void StreamedUpload::FillBlack(const QRect& whole) {
    const std::uint32_t black = m_screen->black_pixel;
    m_cookies.push_back(xcb_change_gc_checked(m_x.get(), m_made.gc, XCB_GC_FOREGROUND, &black));
    const xcb_rectangle_t all{0, 0, static_cast<std::uint16_t>(whole.width()),
                              static_cast<std::uint16_t>(whole.height())};
    m_cookies.push_back(
        xcb_poly_fill_rectangle_checked(m_x.get(), m_made.pixmap, m_made.gc, 1, &all));
}

// The row of the picture in the buffers, or null when it is not there.
const QRgb* StreamedUpload::Source(int y) const {
    return m_have[y & 1] == y ? m_buffers[y & 1].data() : nullptr;
}

// Row y of the picture is whole: each monitor makes the rows that it completes. The rows come
// one way, so each monitor's rows that need this one and the last one are made now.
bool StreamedUpload::Take(int y) {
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

}  // namespace zorim::platform

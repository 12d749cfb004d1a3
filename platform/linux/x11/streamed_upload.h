#pragma once

#include <xcb/xcb.h>

#include <QRect>
#include <memory>
#include <optional>
#include <vector>

#include "platform/linux/images/bitmap_image.h"
#include "platform/linux/images/cover_scale.h"
#include "root_pixmap.h"
#include "x11_connection.h"

namespace zorim::platform {

// Takes the rows of a picture as they are decoded and makes the screen's background from them
// in a new pixmap, in bands through memory shared with the server, so that the picture is never
// held whole on this side. A picture of the size of the one monitor that fills the screen goes
// as it is; else each monitor's rows are scaled from the two rows of the picture they need, as
// soon as both came. Monitors that overlap, or that would shrink their part of the picture to
// less than half, are refused in Begin(), and so is a server that shares no memory with us: the
// picture is then decoded whole. For screens whose pixels are the picture's own only
// (TakesPictureRows).
class StreamedUpload final : public PictureRows {
public:
    StreamedUpload(const XConnection& x, const xcb_screen_t* screen, std::vector<QRect> monitors);
    ~StreamedUpload() override;
    StreamedUpload(const StreamedUpload&) = delete;
    StreamedUpload& operator=(const StreamedUpload&) = delete;

    bool Begin(QSize size) override;
    QRgb* Row(int y) override;
    bool End() override;

    // The pixmap the picture went to, once End() succeeded.
    xcb_pixmap_t pixmap() const { return m_pixmap; }

private:
    class BandWriter;
    struct ScalerAt {
        CoverScaler scaler;
        int done;  // the rows made so far, from the top or from the bottom
    };

    bool Abandon();
    void FillBlack(const QRect& whole);
    const QRgb* Source(int y) const;
    bool Take(int y);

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

}  // namespace zorim::platform

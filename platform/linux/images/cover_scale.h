#pragma once

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace zorim::platform {

// Where one output pixel of a line is sampled: between the input pixel `first` and the next,
// `weight` 256ths of the way.
struct Tap {
    int first;
    std::uint32_t weight;
};

// Scales a picture to cover a monitor, as ScaleToCover does, one row of the monitor at a time:
// bilinear and separable, so each row needs two rows of the picture only, and they may come as
// the picture is read. Only the `shown` part of the monitor (the part on the screen) is made.
class CoverScaler {
public:
    // None where the part of the picture that shows would shrink to less than half, which
    // bilinear would only sample, or nothing of the monitor shows.
    static std::optional<CoverScaler> Make(QSize picture, const QRect& monitor, const QRect& shown);

    // The shown rows, from the top.
    int rows() const { return static_cast<int>(m_rows.size()); }
    // The rows of the picture that row i is blended from, the upper first; they may be the same.
    int FirstSource(int i) const { return m_rows[static_cast<std::size_t>(i)].first; }
    int SecondSource(int i) const { return std::min(FirstSource(i) + 1, m_lastRow); }
    // Makes row i, its shown pixels, from the two whole rows of the picture it is blended from.
    void Draw(int i, const QRgb* first, const QRgb* second, QRgb* out);

private:
    CoverScaler() = default;

    std::vector<Tap> m_rows;  // absolute rows of the picture
    int m_lastRow = 0;
    std::size_t m_from = 0;               // the first column of the picture that shown pixels reach
    std::size_t m_pixels = 0;             // the columns from there that they reach
    std::vector<std::size_t> m_offsets;   // each output pixel's first neighbour, in bytes
    std::vector<std::uint8_t> m_weights;  // its second neighbour's weight, once for each byte
    std::vector<std::uint8_t> m_line, m_firsts, m_seconds;  // working rows
};

// Draws the picture scaled to cover the monitor straight into the screen's image at the
// monitor's place: no copy of the monitor's part is made on the way. Only what lies on the
// screen is drawn; a monitor of no size or off the screen draws nothing. Both images are 32-bit
// (Format_RGB32), and the screen's pixels are written in place. False when there was no memory.
bool DrawCover(const QImage& picture, const QRect& monitor, QImage& screen);

}  // namespace zorim::platform

#include "cover_scale.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bitmap_image.h"

namespace zorim::platform {

namespace {

// The taps of outputs [from, to) of `count` spread over `size` inputs, pixel centres on pixel
// centres, so that the picture is neither shifted nor cut at its edges: output i is sampled at
// (i + 1/2) size / count - 1/2, held within the inputs.
std::vector<Tap> Taps(int size, int count, int from, int to) {
    std::vector<Tap> taps;
    taps.reserve(static_cast<std::size_t>(to - from));
    const std::int64_t last = std::int64_t{size - 1} * 256;
    for (int i = from; i < to; ++i) {
        // The position in 256ths, times 2 count: whole numbers all the way.
        const std::int64_t twice =
            (2 * std::int64_t{i} + 1) * size * 256 - std::int64_t{count} * 256;
        const std::int64_t position =
            std::clamp<std::int64_t>((twice + count) / (2 * std::int64_t{count}), 0, last);
        taps.push_back(
            {static_cast<int>(position >> 8), static_cast<std::uint32_t>(position & 255)});
    }
    return taps;
}

// Two lines of pixels blended byte by byte, `weight` 256ths of the second. This and the next are
// plain loops the compiler turns into vector operations on 16 bytes at a time.
void BlendLines(const std::uint8_t* first, const std::uint8_t* second, std::uint32_t weight,
                std::size_t bytes, std::uint8_t* out) {
    const auto secondWeight = static_cast<std::uint16_t>(weight);
    const auto firstWeight = static_cast<std::uint16_t>(256 - weight);
    for (std::size_t i = 0; i < bytes; ++i) {
        out[i] = static_cast<std::uint8_t>(
            static_cast<std::uint16_t>(first[i] * firstWeight + second[i] * secondWeight + 128) >>
            8);
    }
}

// The same with a weight for each byte.
void BlendPairs(const std::uint8_t* first, const std::uint8_t* second, const std::uint8_t* weights,
                std::size_t bytes, std::uint8_t* out) {
    for (std::size_t i = 0; i < bytes; ++i) {
        const std::uint16_t weight = weights[i];
        out[i] = static_cast<std::uint8_t>(
            static_cast<std::uint16_t>(first[i] * (256 - weight) + second[i] * weight + 128) >> 8);
    }
}

// A part more than twice the monitor's size is averaged down by the general scale, which counts
// every pixel of it, and copied.
bool DrawAveraged(const QImage& picture, const QRect& monitor, const QRect& shown, QImage& screen) {
    const QImage scaled = ScaleToCover(picture, monitor.width(), monitor.height());
    if (scaled.isNull()) return false;
    const QRect from = shown.translated(-monitor.topLeft());
    const auto bytes = 4 * static_cast<std::size_t>(shown.width());
    for (int y = 0; y < shown.height(); ++y) {
        const uchar* source = scaled.constScanLine(from.y() + y) + 4 * from.x();
        std::copy_n(source, bytes, screen.scanLine(shown.y() + y) + 4 * shown.x());
    }
    return true;
}

}  // namespace

std::optional<CoverScaler> CoverScaler::Make(QSize picture, const QRect& monitor,
                                             const QRect& shown) {
    if (shown.isEmpty() || picture.isEmpty()) return std::nullopt;
    const QRect part = CoverPart(picture, monitor.width(), monitor.height());
    if (part.width() >= 2 * monitor.width() || part.height() >= 2 * monitor.height()) {
        return std::nullopt;
    }
    CoverScaler scaler;
    const int left = shown.x() - monitor.x();
    const int top = shown.y() - monitor.y();
    const std::vector<Tap> columns =
        Taps(part.width(), monitor.width(), left, left + shown.width());
    scaler.m_rows = Taps(part.height(), monitor.height(), top, top + shown.height());
    for (Tap& row : scaler.m_rows) row.first += part.y();
    scaler.m_lastRow = part.y() + part.height() - 1;
    // The columns of the part that the shown pixels reach, the last one's neighbour included.
    const int from = columns.front().first;
    const int to = std::min(columns.back().first + 1, part.width() - 1);
    scaler.m_from = static_cast<std::size_t>(part.x() + from);
    scaler.m_pixels = static_cast<std::size_t>(to - from + 1);
    for (const Tap& tap : columns) {
        scaler.m_offsets.push_back(4 * static_cast<std::size_t>(tap.first - from));
        scaler.m_weights.insert(scaler.m_weights.end(), 4, static_cast<std::uint8_t>(tap.weight));
    }
    // One pixel more than blended: the last column's neighbour past the part, of weight 0.
    scaler.m_line.assign(4 * (scaler.m_pixels + 1), 0);
    scaler.m_firsts.resize(4 * columns.size());
    scaler.m_seconds.resize(4 * columns.size());
    return scaler;
}

// The two rows blended over the columns that show first, then each output pixel's pair of
// neighbours picked from that line, and the pairs blended into the output.
void CoverScaler::Draw(int i, const QRgb* first, const QRgb* second, QRgb* out) {
    BlendLines(reinterpret_cast<const std::uint8_t*>(first + m_from),
               reinterpret_cast<const std::uint8_t*>(second + m_from),
               m_rows[static_cast<std::size_t>(i)].weight, 4 * m_pixels, m_line.data());
    const std::size_t count = m_offsets.size();
    for (std::size_t x = 0; x < count; ++x) {
        const std::uint8_t* pair = m_line.data() + m_offsets[x];
        std::memcpy(&m_firsts[4 * x], pair, 4);
        std::memcpy(&m_seconds[4 * x], pair + 4, 4);
    }
    BlendPairs(m_firsts.data(), m_seconds.data(), m_weights.data(), 4 * count,
               reinterpret_cast<std::uint8_t*>(out));
}

bool DrawCover(const QImage& picture, const QRect& monitor, QImage& screen) {
    const QRect shown = monitor.intersected(screen.rect());
    if (shown.isEmpty()) return true;
    if (picture.isNull()) return false;
    std::optional<CoverScaler> scaler = CoverScaler::Make(picture.size(), monitor, shown);
    if (!scaler) return DrawAveraged(picture, monitor, shown, screen);
    if (screen.bits() == nullptr) return false;
    for (int i = 0; i < scaler->rows(); ++i) {
        const auto* first =
            reinterpret_cast<const QRgb*>(picture.constScanLine(scaler->FirstSource(i)));
        const auto* second =
            reinterpret_cast<const QRgb*>(picture.constScanLine(scaler->SecondSource(i)));
        scaler->Draw(i, first, second,
                     reinterpret_cast<QRgb*>(screen.scanLine(shown.y() + i)) + shown.x());
    }
    return true;
}

}  // namespace zorim::platform

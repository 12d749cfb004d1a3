// The bitmap decoder on any bytes: it must refuse or decode without a sanitizer report, whatever
// it decodes must scale to cover a screen, and rows taken as they are decoded must each come
// once, inside the picture, and all of them.

#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <variant>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "platform/linux/images/bitmap_image.h"

namespace {

using namespace zorim;

// Takes the rows of any picture it is offered, into an image of its own.
class TakeEveryRow final : public platform::PictureRows {
public:
    bool Begin(QSize size) override {
        if (size.isEmpty() ||
            std::int64_t{size.width()} * size.height() > platform::kMaxBitmapPixels) {
            std::abort();
        }
        m_image = QImage(size, QImage::Format_RGB32);
        m_seen.assign(static_cast<std::size_t>(size.height()), false);
        return !m_image.isNull();
    }
    QRgb* Row(int y) override {
        if (y < 0 || y >= m_image.height() || m_seen[static_cast<std::size_t>(y)]) std::abort();
        m_seen[static_cast<std::size_t>(y)] = true;
        return reinterpret_cast<QRgb*>(m_image.scanLine(y));
    }
    bool End() override {
        for (const bool seen : m_seen) {
            if (!seen) std::abort();
        }
        return true;
    }

private:
    QImage m_image;
    std::vector<bool> m_seen;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile file;
    file.Fill(data, size);
    // Whole, and shrunk while read to cover a small screen.
    for (const QSize cover : {QSize(), QSize(3, 2)}) {
        const auto image = platform::LoadBitmapImage(file.path().string(), cover);
        if (image) {
            if (image->isNull() ||
                std::int64_t{image->width()} * image->height() > platform::kMaxBitmapPixels) {
                std::abort();
            }
            const QImage shown = platform::ScaleToCover(*image, 16, 9);
            if (shown.size() != QSize(16, 9)) std::abort();
        }
        // The same bitmap again, its rows taken as they come where it is plain.
        TakeEveryRow rows;
        const auto taken = platform::LoadBitmap(file.path().string(), cover, rows);
        if (taken.has_value() != image.has_value()) std::abort();
        if (taken && std::holds_alternative<QImage>(*taken) && std::get<QImage>(*taken).isNull()) {
            std::abort();
        }
    }
    return 0;
}

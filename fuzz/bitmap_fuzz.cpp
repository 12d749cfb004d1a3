// The bitmap decoder on any bytes: it must refuse or decode without a sanitizer report, and
// whatever it decodes must scale to cover a screen.

#include <QImage>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_files.h"
#include "platform/linux/images/bitmap_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorim;
    static fuzz::MemoryFile file;
    file.Fill(data, size);
    // Whole, and shrunk while read to cover a small screen.
    for (const QSize cover : {QSize(), QSize(3, 2)}) {
        const auto image = platform::LoadBitmapImage(file.path().string(), cover);
        if (!image) continue;
        if (image->isNull() ||
            std::int64_t{image->width()} * image->height() > platform::kMaxBitmapPixels) {
            std::abort();
        }
        const QImage shown = platform::ScaleToCover(*image, 16, 9);
        if (shown.size() != QSize(16, 9)) std::abort();
    }
    return 0;
}

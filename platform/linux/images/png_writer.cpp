#include "png_writer.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/posix/descriptor_io.h"

namespace zorim::platform {

namespace {

// Measured on a photograph shrunk to 1920 x 1080: the Sub filter makes libdeflate's level 1 both
// faster (0.65 x the time) and smaller (0.6 x the bytes) than unfiltered rows, and twice as fast
// as zlib's level 1; the stronger levels cost twice the time for a few per cent.
constexpr int kCompressionLevel = 1;
constexpr std::uint8_t kSubFilter = 1;
constexpr std::size_t kSliceBytes = std::size_t{64} << 20;

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Appends one chunk: its length, its type, its data and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data,
              std::size_t size) {
    PutBe32(out, static_cast<std::uint32_t>(size));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    const auto crc = libdeflate_crc32(0, out.data() + typeAt, size + 4);
    PutBe32(out, crc);
}

// The rows as the PNG's filtered image data: a filter byte, then each pixel's red, green and blue
// less those of the pixel to its left.
std::vector<std::uint8_t> FilteredRows(const QImage& picture) {
    const auto width = static_cast<std::size_t>(picture.width());
    const std::size_t rowBytes = 1 + 3 * width;
    std::vector<std::uint8_t> rows(rowBytes * static_cast<std::size_t>(picture.height()));
    for (int y = 0; y < picture.height(); ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        std::uint8_t* target = rows.data() + rowBytes * static_cast<std::size_t>(y);
        *target++ = kSubFilter;
        int red = 0, green = 0, blue = 0;
        for (std::size_t x = 0; x < width; ++x) {
            const QRgb pixel = source[x];
            *target++ = static_cast<std::uint8_t>(qRed(pixel) - red);
            *target++ = static_cast<std::uint8_t>(qGreen(pixel) - green);
            *target++ = static_cast<std::uint8_t>(qBlue(pixel) - blue);
            red = qRed(pixel);
            green = qGreen(pixel);
            blue = qBlue(pixel);
        }
    }
    return rows;
}

// Writes one chunk: its length, its type, its data and the CRC of type and data.
bool WriteChunk(int fd, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> head;
    PutBe32(head, static_cast<std::uint32_t>(size));
    head.insert(head.end(), type, type + 4);
    std::uint32_t crc = libdeflate_crc32(0, type, 4);
    if (size > 0) crc = libdeflate_crc32(crc, data, size);
    std::vector<std::uint8_t> tail;
    PutBe32(tail, crc);
    return WriteAll(fd, head.data(), head.size()) && (size == 0 || WriteAll(fd, data, size)) &&
           WriteAll(fd, tail.data(), tail.size());
}

struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};
using CompressorOwner = std::unique_ptr<libdeflate_compressor, FreeCompressor>;

}  // namespace

bool WritePng(int fd, const QImage& picture) {
    if (picture.isNull()) return false;
    const QImage rgb = picture.format() == QImage::Format_RGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    std::vector<std::uint8_t> rows = FilteredRows(rgb);

    const CompressorOwner compressor(libdeflate_alloc_compressor(kCompressionLevel));
    if (!compressor) return false;
    std::vector<std::uint8_t> data(libdeflate_zlib_compress_bound(compressor.get(), rows.size()));
    const std::size_t compressed = libdeflate_zlib_compress(compressor.get(), rows.data(),
                                                            rows.size(), data.data(), data.size());
    if (compressed == 0) return false;
    rows = {};

    static constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P',  'N',  'G',
                                                               '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBe32(header, static_cast<std::uint32_t>(rgb.width()));
    PutBe32(header, static_cast<std::uint32_t>(rgb.height()));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive, no interlace
    std::vector<std::uint8_t> head(kSignature.begin(), kSignature.end());
    PutChunk(head, "IHDR", header.data(), header.size());
    if (!WriteAll(fd, head.data(), head.size())) return false;
    // A chunk holds less than 2 GiB: the data goes in slices, each in a chunk of its own.
    for (std::size_t at = 0; at < compressed; at += kSliceBytes) {
        const std::size_t size = std::min(kSliceBytes, compressed - at);
        if (!WriteChunk(fd, "IDAT", data.data() + at, size)) return false;
    }
    return WriteChunk(fd, "IEND", nullptr, 0);
}

}  // namespace zorim::platform

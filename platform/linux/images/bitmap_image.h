#pragma once

#include <QImage>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace zorim::platform {

// The most pixels a bitmap may have: as many as a 16K screen shows (15360 x 8640, about 133
// million). A larger one is refused from its header, before any pixel is read, so that a file that
// claims a vast size (a sparse file of a few kilobytes on disk may) cannot take gigabytes of
// memory or minutes of reading.
constexpr std::int64_t kMaxBitmapPixels = std::int64_t{15360} * 8640;

// What the header of a Windows bitmap says, as far as this program reads it: parsed once, for
// every use the program makes of it (the pixel limit, the choice of decoder, the rows of a plain
// bitmap).
struct BitmapHeader {
    // The size it claims; a negative height has the rows run from the top down. 0 x 0 where the
    // file ends before the size.
    std::int64_t width = 0;
    std::int64_t height = 0;
    // For a plain bitmap, the one kind decoded here (uncompressed, 24 or 32 bits a pixel, at most
    // 32768 pixels a side, the info header of Windows 3 or a later one): the bytes of a pixel, 3
    // or 4, and where its rows begin. 0 bytes for any other kind, which Qt's reader decodes.
    int bytesPerPixel = 0;
    std::uint32_t dataOffset = 0;

    bool plain() const { return bytesPerPixel != 0; }
    // False when it claims more pixels than kMaxBitmapPixels.
    bool WithinPixelLimit() const;
};

// The bytes of a header that ParseBitmapHeader reads: the file header (14) and the info header
// of Windows 3 (40), the shortest a plain bitmap has.
constexpr std::size_t kBitmapHeaderBytes = 54;

// The header from the first kBitmapHeaderBytes bytes of a file, or all of them where it is
// shorter. Nothing when they do not begin as a bitmap does, with "BM".
std::optional<BitmapHeader> ParseBitmapHeader(std::span<const unsigned char> bytes);

// Takes the rows of a plain bitmap (uncompressed, 24 or 32 bits a pixel) as they are decoded,
// in place of an image of them all, so that they go on to where they are wanted without a
// picture-sized copy in between.
class PictureRows {
public:
    virtual ~PictureRows() = default;
    // Whether to take the rows of a picture of this size; when not, it is decoded into an image.
    virtual bool Begin(QSize size) = 0;
    // Where row y goes, 32-bit 0xffRRGGBB pixels, good until the next call. Rows come once each,
    // in the file's order: from the top down, or from the bottom up. Null stops the reading.
    virtual QRgb* Row(int y) = 0;
    // Every row was given. False when they could not be passed on.
    virtual bool End() = 0;
};

// Word that the rows of a bitmap went to the PictureRows given, each once, and that no image of
// them was made.
struct RowsTaken {};
// What a bitmap was decoded into: an image of its picture, or its rows taken as they came.
using DecodedBitmap = std::variant<QImage, RowsTaken>;

// Decodes a Windows bitmap. The path is handed to the system as bytes, so names that are not
// valid UTF-8 open as well as any other. Nothing for a missing file or one that is no readable
// bitmap, for one that is no regular file (a named pipe is never waited on), and for one of more
// than kMaxBitmapPixels pixels; with `problem` given, it then says why, for the user
// ("Input/output error", "it is not a bitmap"), or holds the empty text where the rows could not
// be passed on. With `cover` given, a picture at least twice as large in both directions may
// come back shrunk by a whole factor (each pixel the average of a square of pixels), never below
// that size: it still covers `cover` and costs a fraction of the memory.
std::optional<QImage> LoadBitmapImage(const std::string& path, QSize cover = {},
                                      std::string* problem = nullptr);
// The same, offering the rows to `rows` first: a picture whose rows it takes (a plain bitmap of
// a size it accepts) comes back as RowsTaken, any other as its image.
std::optional<DecodedBitmap> LoadBitmap(const std::string& path, QSize cover, PictureRows& rows,
                                        std::string* problem = nullptr);

// The image scaled, keeping its proportions, until it covers the whole width x height, and cut
// to that size around its centre: the picture fills the screen and nothing is stretched. Only
// the part that shows is scaled, so the work and the memory are those of the result, whatever
// the picture's shape. A null image when the result could not be made.
QImage ScaleToCover(const QImage& image, int width, int height);
// The part of a picture that ScaleToCover shows: the largest of the screen's proportions, around
// the picture's centre. Width and height are above 0.
QRect CoverPart(QSize picture, int width, int height);

}  // namespace zorim::platform

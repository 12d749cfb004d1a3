#pragma once

#include <QImage>
#include <cstdint>
#include <optional>
#include <string>

namespace zorim::platform {

// The most pixels a bitmap may have: as many as a 16K screen shows (15360 x 8640, about 133
// million). A larger one is refused from its header, before any pixel is read, so that a file that
// claims a vast size (a sparse file of a few kilobytes on disk may) cannot take gigabytes of
// memory or minutes of reading.
constexpr std::int64_t kMaxBitmapPixels = std::int64_t{15360} * 8640;

// Decodes a Windows bitmap. The path is handed to the system as bytes, so names that are not
// valid UTF-8 open as well as any other. Nothing for a missing file or one that is no readable
// bitmap, for one that is no regular file (a named pipe is never waited on), and for one of more
// than kMaxBitmapPixels pixels. With `cover` given, a picture at least twice as large in both
// directions may come back shrunk by a whole factor (each pixel the average of a square of pixels),
// never below that size: it still covers `cover` and costs a fraction of the memory.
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

// With `rows` given, a picture they take comes back as the null image. With `problem` given, a
// bitmap that cannot be loaded leaves there why, for the user ("Input/output error", "it is not a
// bitmap"), or the empty text where the rows could not be passed on.
std::optional<QImage> LoadBitmapImage(const std::string& path, QSize cover = {},
                                      PictureRows* rows = nullptr, std::string* problem = nullptr);

// The image scaled, keeping its proportions, until it covers the whole width x height, and cut
// to that size around its centre: the picture fills the screen and nothing is stretched. Only
// the part that shows is scaled, so the work and the memory are those of the result, whatever
// the picture's shape. A null image when the result could not be made.
QImage ScaleToCover(const QImage& image, int width, int height);
// The part of a picture that ScaleToCover shows: the largest of the screen's proportions, around
// the picture's centre. Width and height are above 0.
QRect CoverPart(QSize picture, int width, int height);

}  // namespace zorim::platform

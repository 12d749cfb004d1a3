#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <span>
#include <variant>
#include <vector>

#include "platform/linux/handover/fresh_links.h"
#include "platform/linux/handover/image_loader.h"
#include "platform/linux/images/bitmap_image.h"
#include "platform/posix/wallpaper_builtin.h"
#include "support/child_process.h"
#include "support/sandbox.h"

namespace zorim::platform {
namespace {

using test::TempDir;
using test::WriteFile;

void PutLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A bitmap file of the picture: 24 or 32 bits a pixel, rows bottom-up or top-down.
std::string BitmapBytes(const QImage& picture, int bitsPerPixel, bool topDown) {
    const int bytesPerPixel = bitsPerPixel / 8;
    const int stride = (picture.width() * bytesPerPixel + 3) & ~3;
    std::string out = "BM";
    PutLe(out, static_cast<std::uint32_t>(54 + stride * picture.height()), 4);
    PutLe(out, 0, 4);
    PutLe(out, 54, 4);
    PutLe(out, 40, 4);
    PutLe(out, static_cast<std::uint32_t>(picture.width()), 4);
    PutLe(out, static_cast<std::uint32_t>(topDown ? -picture.height() : picture.height()), 4);
    PutLe(out, 1, 2);
    PutLe(out, static_cast<std::uint32_t>(bitsPerPixel), 2);
    PutLe(out, 0, 4);  // uncompressed
    PutLe(out, static_cast<std::uint32_t>(stride * picture.height()), 4);
    for (int i = 0; i < 4; ++i) PutLe(out, 0, 4);
    for (int row = 0; row < picture.height(); ++row) {
        const int y = topDown ? row : picture.height() - 1 - row;
        std::string line;
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb rgb = picture.pixel(x, y);
            line += static_cast<char>(qBlue(rgb));
            line += static_cast<char>(qGreen(rgb));
            line += static_cast<char>(qRed(rgb));
            if (bytesPerPixel == 4) line += '\0';
        }
        line.resize(static_cast<std::size_t>(stride), '\0');
        out += line;
    }
    return out;
}

QImage Picture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(x * 40, y * 60, (x + y) * 20));
    }
    return picture;
}

TEST(BitmapImageTest, DecodesPlainBitmapsPixelForPixel) {
    TempDir dir;
    const QImage picture = Picture(5, 3);  // odd width: rows are padded
    for (const int bits : {24, 32}) {
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, top-down " << topDown);
            const auto path = dir.path() / "p.bmp";
            WriteFile(path, BitmapBytes(picture, bits, topDown));
            const auto image = LoadBitmapImage(path.string());
            ASSERT_TRUE(image);
            EXPECT_EQ(image->convertToFormat(QImage::Format_RGB32), picture);
        }
    }
}

TEST(BitmapImageTest, ShrinksByWholeFactorsOnlyWhileStillCovering) {
    TempDir dir;
    const auto path = dir.path() / "p.bmp";
    const QImage picture = Picture(5, 4);
    WriteFile(path, BitmapBytes(picture, 24, false));

    const auto half = LoadBitmapImage(path.string(), QSize(2, 2));
    ASSERT_TRUE(half);
    ASSERT_EQ(half->size(), QSize(2, 2));  // the fifth column makes no whole square
    const QRgb topLeft = half->pixel(0, 0);
    EXPECT_EQ(qRed(topLeft), (0 + 40 + 0 + 40) / 4);
    EXPECT_EQ(qGreen(topLeft), (0 + 0 + 60 + 60) / 4);
    EXPECT_EQ(qBlue(topLeft), (0 + 20 + 20 + 40) / 4);

    EXPECT_EQ(LoadBitmapImage(path.string(), QSize(3, 3))->size(), QSize(5, 4));
}

// Each pixel of a picture shrunk while it is read is the rounded average of its square of the
// file's pixels, whatever the factor, the depth, the order of the rows, or the columns and rows
// left over.
TEST(BitmapImageTest, ShrunkPixelsAreTheAveragesOfTheirSquares) {
    struct Case {
        int width, height;
        QSize cover;
        int bits;
        bool topDown;
    };
    const Case cases[] = {
        {8, 6, {4, 3}, 24, false},    // halves, the common case
        {9, 7, {4, 3}, 32, true},     // halves, with a column and a row left over
        {10, 7, {3, 2}, 24, true},    // thirds: the fixed-point reciprocal
        {13, 13, {1, 1}, 32, false},  // one square of 169 pixels
        {65, 66, {1, 1}, 24, true},   // a square too large for the reciprocal: divided
    };
    TempDir dir;
    const auto path = dir.path() / "p.bmp";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.bits
                                        << " bits, top-down " << c.topDown);
        QImage picture(c.width, c.height, QImage::Format_RGB32);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                picture.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y * 7) % 256, y * 23));
            }
        }
        WriteFile(path, BitmapBytes(picture, c.bits, c.topDown));
        const int k = std::min(c.width / c.cover.width(), c.height / c.cover.height());
        const auto image = LoadBitmapImage(path.string(), c.cover);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->size(), QSize(c.width / k, c.height / k));
        for (int y = 0; y < image->height(); ++y) {
            for (int x = 0; x < image->width(); ++x) {
                int sums[3] = {0, 0, 0};
                for (int dy = 0; dy < k; ++dy) {
                    for (int dx = 0; dx < k; ++dx) {
                        const QRgb rgb = picture.pixel(x * k + dx, y * k + dy);
                        sums[0] += qRed(rgb);
                        sums[1] += qGreen(rgb);
                        sums[2] += qBlue(rgb);
                    }
                }
                const int count = k * k;
                const QRgb expected =
                    qRgb((sums[0] + count / 2) / count, (sums[1] + count / 2) / count,
                         (sums[2] + count / 2) / count);
                ASSERT_EQ(image->pixel(x, y), expected) << x << ", " << y;
            }
        }
    }
}

// Rows taken as they are decoded: each once, in the file's order, and together the picture. A
// size refused, or a bitmap for the general reader, gives the image as usual; rows that cannot be
// passed on fail the decoding.
TEST(BitmapImageTest, RowsGoOnAsTheyAreDecoded) {
    struct Rows final : PictureRows {
        QSize wanted;
        int stopAt = -1;
        QImage taken;
        std::vector<int> order;
        bool ended = false;
        bool Begin(QSize size) override {
            taken = QImage(size, QImage::Format_RGB32);
            return size == wanted;
        }
        QRgb* Row(int y) override {
            order.push_back(y);
            return y == stopAt ? nullptr : reinterpret_cast<QRgb*>(taken.scanLine(y));
        }
        bool End() override { return ended = true; }
    };
    TempDir dir;
    const auto path = dir.path() / "p.bmp";
    const QImage picture = Picture(6, 4);
    for (const bool topDown : {false, true}) {
        SCOPED_TRACE(testing::Message() << "top-down " << topDown);
        WriteFile(path, BitmapBytes(picture, 24, topDown));
        Rows rows;
        rows.wanted = QSize(3, 2);
        const auto taken = LoadBitmap(path.string(), QSize(3, 2), rows);
        ASSERT_TRUE(taken);
        EXPECT_TRUE(std::holds_alternative<RowsTaken>(*taken));
        EXPECT_TRUE(rows.ended);
        EXPECT_EQ(rows.order, (topDown ? std::vector<int>{0, 1} : std::vector<int>{1, 0}));
        EXPECT_EQ(rows.taken, *LoadBitmapImage(path.string(), QSize(3, 2)));

        Rows refusing;
        refusing.wanted = QSize(3, 2);
        const auto whole = LoadBitmap(path.string(), {}, refusing);
        ASSERT_TRUE(whole);
        ASSERT_TRUE(std::holds_alternative<QImage>(*whole));
        EXPECT_EQ(std::get<QImage>(*whole), picture);
        EXPECT_TRUE(refusing.order.empty());

        Rows failing;
        failing.wanted = QSize(6, 4);
        failing.stopAt = topDown ? 2 : 1;
        EXPECT_FALSE(LoadBitmap(path.string(), {}, failing).has_value());
        EXPECT_FALSE(failing.ended);
    }
}

// The one reading of a header that decides the pixel limit, the decoder, and the plain
// decoder's rows.
TEST(BitmapImageTest, TheHeaderSaysTheSizeAndWhetherTheBitmapIsPlain) {
    // A file header and an info header of the given size; 40 bytes and more write the fields of
    // Windows 3's, 12 those of the oldest, with 16-bit sizes.
    const auto header = [](std::int32_t width, std::int32_t height, int bits,
                           std::uint32_t compression = 0, int infoSize = 40) {
        std::string out = "BM";
        PutLe(out, 0, 4);
        PutLe(out, 0, 4);
        PutLe(out, static_cast<std::uint32_t>(14 + infoSize), 4);
        PutLe(out, static_cast<std::uint32_t>(infoSize), 4);
        const int sizeBytes = infoSize == 12 ? 2 : 4;
        PutLe(out, static_cast<std::uint32_t>(width), sizeBytes);
        PutLe(out, static_cast<std::uint32_t>(height), sizeBytes);
        PutLe(out, 1, 2);
        PutLe(out, static_cast<std::uint32_t>(bits), 2);
        if (infoSize >= 40) PutLe(out, compression, 4);
        out.resize(14 + static_cast<std::size_t>(infoSize), '\0');
        return out;
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool bitmap;
        std::int64_t width, height;
        int bytesPerPixel;  // 0: not plain
        bool withinLimit;
    };
    const Case cases[] = {
        {"24 bits, bottom-up", header(5, 3, 24), true, 5, 3, 3, true},
        {"32 bits, top-down", header(5, -3, 32), true, 5, -3, 4, true},
        {"a later info header", header(7, 2, 24, 0, 124), true, 7, 2, 3, true},
        {"a palette", header(4, 4, 8), true, 4, 4, 0, true},
        {"bit fields", header(4, 4, 32, 3), true, 4, 4, 0, true},
        {"run-length coded", header(4, 4, 24, 1), true, 4, 4, 0, true},
        {"no columns", header(0, 4, 24), true, 0, 4, 0, true},
        {"no rows", header(4, 0, 24), true, 4, 0, 0, true},
        {"wider than 32768", header(32769, 1, 24), true, 32769, 1, 0, true},
        {"taller than 32768, top-down", header(1, -32769, 24), true, 1, -32769, 0, true},
        {"past a 16K screen", header(15361, 8640, 24), true, 15361, 8640, 3, false},
        {"the oldest header", header(65535, 65535, 24, 0, 12), true, 65535, 65535, 0, false},
        {"cut inside the info header", header(5, 3, 24).substr(0, 40), true, 5, 3, 0, true},
        {"cut before the size", header(5, 3, 24).substr(0, 20), true, 0, 0, 0, true},
        {"the two letters alone", "BM", true, 0, 0, 0, true},
        {"a GIF", "GIF89a", false, 0, 0, 0, true},
        {"one letter", "B", false, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parsed = ParseBitmapHeader(
            std::span(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()));
        ASSERT_EQ(parsed.has_value(), c.bitmap);
        if (!parsed) continue;
        EXPECT_EQ(parsed->width, c.width);
        EXPECT_EQ(parsed->height, c.height);
        EXPECT_EQ(parsed->bytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(parsed->plain(), c.bytesPerPixel != 0);
        if (parsed->plain()) {
            EXPECT_EQ(parsed->dataOffset, c.bytes.size());  // right after it
        }
        EXPECT_EQ(parsed->WithinPixelLimit(), c.withinLimit);
    }
}

TEST(BitmapImageTest, OtherBitmapsGoToTheGeneralReaderAndBrokenOnesAreRefused) {
    TempDir dir;
    const auto indexed = dir.path() / "indexed.bmp";
    QImage palette = Picture(4, 4).convertToFormat(QImage::Format_Indexed8);
    ASSERT_TRUE(palette.save(QString::fromStdString(indexed.string()), "BMP"));
    const auto image = LoadBitmapImage(indexed.string());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(4, 4));

    const auto truncated = dir.path() / "truncated.bmp";
    WriteFile(truncated, BitmapBytes(Picture(64, 64), 24, false).substr(0, 200));
    EXPECT_FALSE(LoadBitmapImage(truncated.string()).has_value());
    EXPECT_FALSE(LoadBitmapImage((dir.path() / "missing.bmp").string()).has_value());
}

// A header that claims the size, followed by nothing: the file is extended to its full length
// without a block on disk, as a sparse file a few kilobytes large can claim gigabytes.
void WriteSparseBitmap(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                       int infoSize = 40, int bitsPerPixel = 24) {
    std::string out = "BM";
    const std::uint64_t stride = (std::uint64_t{width} * 3 + 3) & ~std::uint64_t{3};
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    PutLe(out, static_cast<std::uint32_t>(14 + infoSize), 4);
    PutLe(out, static_cast<std::uint32_t>(infoSize), 4);
    if (infoSize == 12) {
        PutLe(out, width, 2);
        PutLe(out, height, 2);
        PutLe(out, 1, 2);
        PutLe(out, static_cast<std::uint32_t>(bitsPerPixel), 2);
    } else {
        PutLe(out, width, 4);
        PutLe(out, height, 4);
        PutLe(out, 1, 2);
        PutLe(out, static_cast<std::uint32_t>(bitsPerPixel), 2);
        out.resize(14 + static_cast<std::size_t>(infoSize), '\0');
    }
    WriteFile(path, out);
    std::filesystem::resize_file(path, out.size() + stride * height);
}

// Refused from the header, at once: decoding such a file took gigabytes and most of a minute.
TEST(BitmapImageTest, BitmapsOfMorePixelsThanA16KScreenAreRefusedBeforeReading) {
    TempDir dir;
    struct Case {
        const char* name;
        std::uint32_t width, height;
        int infoSize, bitsPerPixel;
    };
    const Case cases[] = {
        {"32768 x 32768, 24 bits", 32768, 32768, 40, 24},
        {"one column past a 16K screen", 15361, 8640, 40, 24},
        {"palette, for the general reader", 30000, 30000, 40, 8},
        {"the oldest header", 65535, 65535, 12, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.path() / "huge.bmp";
        WriteSparseBitmap(path, c.width, c.height, c.infoSize, c.bitsPerPixel);
        // Neither decoded here nor handed to a desktop's loader to decode there.
        const auto result = test::RunInChild(std::chrono::seconds(5), [&] {
            return LoadBitmapImage(path.string(), QSize(1920, 1080)).has_value() ||
                           ImageLoaderTakesBitmap(path.string())
                       ? 1
                       : 0;
        });
        EXPECT_EQ(result, 0);
    }
}

TEST(BitmapImageTest, ANamedPipeCalledABitmapIsNotWaitedOn) {
    TempDir dir;
    const auto pipe = dir.path() / "x.bmp";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const auto result = test::RunInChild(std::chrono::seconds(5), [&] {
        const bool taken = LoadBitmapImage(pipe.string()) || IsReadableBitmap(pipe.string()) ||
                           ImageLoaderTakesBitmap(pipe.string()) ||
                           FreshLinks((dir.path() / "links").string()).Make(pipe.string());
        return taken ? 1 : 0;
    });
    EXPECT_EQ(result, 0);
}

// The result is the screen's size, made from the part of the picture that shows, whatever the
// picture's shape: a 32768 x 1 picture scaled whole first asked for 72 GiB.
TEST(BitmapImageTest, ScaleToCoverMakesOnlyTheScreenAndShowsThePicturesCentre) {
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{32768, 1}, Case{1, 32768}, Case{32768, 16}, Case{3, 2}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        QImage picture(c.width, c.height, QImage::Format_RGB32);
        picture.fill(qRgb(255, 0, 0));
        // The two middle pixels of the long side are green: they are what shows.
        for (int i : {0, 1}) {
            if (c.width > c.height) {
                for (int y = 0; y < c.height; ++y)
                    picture.setPixel((c.width - 2) / 2 + i, y, qRgb(0, 255, 0));
            } else {
                for (int x = 0; x < c.width; ++x)
                    picture.setPixel(x, (c.height - 2) / 2 + i, qRgb(0, 255, 0));
            }
        }
        const QImage cover = ScaleToCover(picture, 1920, 1080);
        ASSERT_EQ(cover.size(), QSize(1920, 1080));
        EXPECT_EQ(cover.pixel(960, 540), qRgb(0, 255, 0));
    }
    EXPECT_TRUE(ScaleToCover(QImage(), 1920, 1080).isNull());
}

}  // namespace
}  // namespace zorim::platform

#include "platform/linux/images/cover_scale.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "platform/linux/images/bitmap_image.h"

namespace zorim::test {
namespace {

using platform::CoverPart;
using platform::DrawCover;

// Detail at every scale: a smooth sweep, and stripes a few pixels wide that show a shift of half
// a pixel or a row taken from the wrong place.
QImage Picture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int wave = static_cast<int>(127.5 + 127.5 * std::sin(x * 0.9 + y * 0.4));
            picture.setPixel(x, y, qRgb(x * 255 / width, wave, y * 255 / height));
        }
    }
    return picture;
}

int LargestDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// The part of the picture that covers the monitor, scaled bilinear by Qt's painter onto the
// monitor's place in a canvas around the screen, so that what falls off the screen is there too.
QImage Reference(const QImage& picture, const QRect& monitor, const QRect& canvas) {
    QImage reference(canvas.size(), QImage::Format_RGB32);
    reference.fill(Qt::black);
    QPainter painter(&reference);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(monitor.translated(-canvas.topLeft()), picture,
                      CoverPart(picture.size(), monitor.width(), monitor.height()));
    return reference;
}

TEST(CoverScaleTest, EachMonitorShowsItsPartScaledBilinearInItsPlace) {
    struct Case {
        const char* what;
        QSize picture;
        QRect monitor;
    };
    const QSize screen(120, 90);
    const Case cases[] = {
        {"the screen, shrunk, wider picture", {173, 97}, {0, 0, 120, 90}},
        {"the screen, shrunk, taller picture", {131, 201}, {0, 0, 120, 90}},
        {"the screen, enlarged", {41, 29}, {0, 0, 120, 90}},
        {"the picture's own size", {120, 90}, {0, 0, 120, 90}},
        {"an odd monitor at an offset", {90, 70}, {37, 21, 61, 47}},
        {"a monitor partly off the screen", {100, 80}, {80, -10, 71, 53}},
        {"a one-pixel-wide monitor", {20, 60}, {5, 5, 1, 40}},
        {"a one-row picture", {200, 1}, {0, 0, 120, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage picture = Picture(c.picture.width(), c.picture.height());
        QImage drawn(screen, QImage::Format_RGB32);
        drawn.fill(Qt::black);
        ASSERT_TRUE(DrawCover(picture, c.monitor, drawn));
        const QRect canvas = QRect(QPoint(0, 0), screen).united(c.monitor);
        const QImage reference = Reference(picture, c.monitor, canvas);
        int worst = 0;
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) {
                const QRgb expected = reference.pixel(x - canvas.x(), y - canvas.y());
                worst = std::max(worst, LargestDifference(drawn.pixel(x, y), expected));
            }
        }
        // Fixed-point weights against the painter's coarser ones: a few levels at most, where a
        // shift of half a pixel on the stripes costs tens.
        EXPECT_LE(worst, 6);
    }
}

TEST(CoverScaleTest, MonitorsOfNoSizeOrOffTheScreenDrawNothing) {
    const QImage picture = Picture(64, 48);
    for (const QRect& monitor : {QRect(10, 10, 0, 20), QRect(10, 10, 20, 0), QRect(40, 0, 30, 20),
                                 QRect(-30, -20, 30, 20)}) {
        QImage screen(40, 30, QImage::Format_RGB32);
        screen.fill(qRgb(1, 2, 3));
        EXPECT_TRUE(DrawCover(picture, monitor, screen));
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) ASSERT_EQ(screen.pixel(x, y), qRgb(1, 2, 3));
        }
    }
}

// A part more than twice the monitor's size is averaged, so that every pixel of it counts: a
// fine checker of black and white comes out as its grey, where sampling would pick stripes.
TEST(CoverScaleTest, AMonitorFarSmallerThanThePictureGetsItsAverage) {
    QImage picture(300, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 300; ++x) picture.setPixel(x, y, (x + y) % 2 ? 0xffffffff : 0xff000000);
    }
    QImage screen(100, 100, QImage::Format_RGB32);
    ASSERT_TRUE(DrawCover(picture, QRect(10, 10, 60, 60), screen));
    for (int y = 10; y < 70; ++y) {
        for (int x = 15; x < 55; ++x)
            ASSERT_NEAR(qGreen(screen.pixel(x, y)), 128, 8) << x << "," << y;
    }
}

}  // namespace
}  // namespace zorim::test

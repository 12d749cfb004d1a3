#include "platform/linux/images/converted_copies.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <filesystem>

#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using platform::ConvertedCopies;

// A picture in which neighbouring pixels differ in every channel, so that any change of a colour
// or a pixel's place shows.
QImage Picture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.setPixel(
                x, y,
                qRgb((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * 97 + y * 29 + 7) % 256));
        }
    }
    return picture;
}

std::string SaveBitmap(const fs::path& path, const QImage& picture) {
    EXPECT_TRUE(picture.save(QString::fromStdString(path.string()), "BMP"));
    return path.string();
}

class ConvertedCopiesTest : public ::testing::Test {
protected:
    int CopyCount() const {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(copiesFolder())) {
            count += entry.path().extension() == ".png" ? 1 : 0;
        }
        return count;
    }
    fs::path copiesFolder() const { return folder.path() / "copies"; }

    TempDir folder;
    ConvertedCopies copies{copiesFolder().string()};
};

TEST_F(ConvertedCopiesTest, ACopyThatIsNotShrunkKeepsEveryColourExactly) {
    const QImage picture = Picture(37, 23);  // odd sizes: rows of the bitmap are padded
    const std::string bitmap = SaveBitmap(folder.path() / "a.bmp", picture);
    // No screen known, and a screen larger than the picture: both keep the full size.
    for (const QSize cover : {QSize(), QSize(1920, 1080)}) {
        const auto copy = copies.For(bitmap, [cover] { return cover; });
        ASSERT_TRUE(copy.has_value());
        const QImage png(QString::fromStdString(copy->path), "PNG");
        ASSERT_EQ(png.size(), picture.size());
        EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), picture);
        EXPECT_EQ(copies.Original(copy->path), bitmap);
    }
}

TEST_F(ConvertedCopiesTest, ACopyIsNoLargerThanTheScreenNeedsToBeCovered) {
    const std::string bitmap = SaveBitmap(folder.path() / "wide.bmp", Picture(64, 32));
    struct Case {
        QSize screen;
        QSize copy;
    };
    const Case cases[] = {
        {QSize(16, 8), QSize(16, 8)},    // a whole factor, shrunk while read
        {QSize(20, 8), QSize(20, 9)},    // then smoothly to the least size that covers
        {QSize(16, 16), QSize(32, 16)},  // a screen of other proportions is still covered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.width());
        fs::remove_all(copiesFolder());
        const auto copy = copies.For(bitmap, [&c] { return c.screen; });
        ASSERT_TRUE(copy.has_value());
        EXPECT_EQ(QImage(QString::fromStdString(copy->path), "PNG").size(), c.copy);
    }
}

TEST_F(ConvertedCopiesTest, ABitmapIsConvertedOnceWhileItsPathSizeAndTimeStay) {
    const std::string bitmap = SaveBitmap(folder.path() / "a.bmp", Picture(8, 8));
    const auto first = copies.For(bitmap, {});
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->fresh);
    const auto again = copies.For(bitmap, {});
    ASSERT_TRUE(again.has_value());
    EXPECT_FALSE(again->fresh);
    EXPECT_EQ(again->path, first->path);

    // Rewritten with the same size, only the modification time tells: a fresh copy. The stale
    // one, which the desktop may still show, stays until the pruning takes it.
    SaveBitmap(bitmap, Picture(8, 8).mirrored());
    struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, bitmap.c_str(), times, 0), 0);
    const auto changed = copies.For(bitmap, {});
    ASSERT_TRUE(changed.has_value());
    EXPECT_TRUE(changed->fresh);
    EXPECT_NE(changed->path, first->path);
    EXPECT_TRUE(fs::exists(first->path));
    EXPECT_EQ(copies.For(bitmap, {})->path, changed->path);
}

TEST_F(ConvertedCopiesTest, TheMostRecentlyUsedCopiesAreKept) {
    std::vector<std::string> bitmaps;
    std::vector<std::string> made;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"}) {
        bitmaps.push_back(SaveBitmap(folder.path() / name, Picture(4, 4)));
    }
    for (int i = 0; i < 4; ++i) made.push_back(copies.For(bitmaps[i], {})->path);
    ASSERT_EQ(copies.For(bitmaps[0], {})->path, made[0]);  // used again: now the newest
    copies.For(bitmaps[4], {});
    EXPECT_EQ(CopyCount(), 4);
    EXPECT_TRUE(fs::exists(made[0]));
    EXPECT_FALSE(fs::exists(made[1]));  // the least recently used
    EXPECT_FALSE(fs::exists(made[1] + ".source"));
}

TEST_F(ConvertedCopiesTest, NothingIsMadeForWhatIsNoBitmap) {
    WriteFile(folder.path() / "fake.bmp", "GIF89a not a bitmap");
    fs::create_directory(folder.path() / "folder.bmp");
    for (const char* name : {"missing.bmp", "fake.bmp", "folder.bmp"}) {
        EXPECT_FALSE(copies.For((folder.path() / name).string(), {}).has_value()) << name;
    }
    std::error_code error;
    EXPECT_TRUE(fs::is_empty(copiesFolder(), error) || !fs::exists(copiesFolder()));
}

}  // namespace
}  // namespace zorim::test

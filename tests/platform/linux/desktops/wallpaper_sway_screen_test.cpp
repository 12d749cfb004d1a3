#include "platform/linux/desktops/wallpaper_sway.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/child_process.h"
#include "support/copied_program.h"
#include "support/desktop_session.h"
#include "support/headless_sway.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using platform::SwayWallpaper;

// A headless sway of the test's own, which the program reaches through SWAYSOCK.
class SwayWallpaperTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string unavailable = HeadlessSway::Unavailable({"sway", "grim", "setpriv"});
        if (!unavailable.empty()) GTEST_SKIP() << unavailable;
        session = std::make_unique<DesktopSession>(sandbox.environment);
        // sway's background program reads the pictures as sway's user.
        for (const fs::path& open : {sandbox.home(), sandbox.cacheFolder()}) {
            ::chmod(open.c_str(), 0755);
        }
        headless = std::make_unique<HeadlessSway>(sandbox.environment, *session, folder.path(),
                                                  outputs, "output * bg #000000 solid_color\n");
        StartSway();
        wallpaper = std::make_unique<SwayWallpaper>(sandbox.environment);
        red = (folder.path() / "red.bmp").string();
        WriteSolidBitmap(red, kRed);
    }
    void TearDown() override {
        wallpaper.reset();
        session.reset();
    }

    void StartSway() {
        sway = headless->Start();
        ASSERT_NE(sway, nullptr) << "sway did not start";
    }
    void ExpectOnScreen(std::uint32_t colour) {
        ExpectEveryCentreBecomes([this] { return headless->Centres(); }, colour);
    }

    Sandbox sandbox;
    TempDir folder;
    std::unique_ptr<DesktopSession> session;
    std::unique_ptr<HeadlessSway> headless;
    std::unique_ptr<SwayWallpaper> wallpaper;
    ChildProcess* sway = nullptr;
    std::string red;
    int outputs = 1;
};

TEST_F(SwayWallpaperTest, EachBitmapIsShownAndKeptInTheRecord) {
    ExpectEachBitmapShown(
        *wallpaper, [this] { return std::make_unique<SwayWallpaper>(sandbox.environment); },
        folder.path(), [this](std::uint32_t colour) { ExpectOnScreen(colour); });
}

// "output *" reaches every output, not only the focused one.
class SwayTwoOutputTest : public SwayWallpaperTest {
protected:
    SwayTwoOutputTest() { outputs = 2; }
};

TEST_F(SwayTwoOutputTest, EachBitmapIsShownOnEveryOutput) {
    ExpectEachBitmapShown(
        *wallpaper, [this] { return std::make_unique<SwayWallpaper>(sandbox.environment); },
        folder.path(), [this](std::uint32_t colour) { ExpectOnScreen(colour); });
}

TEST_F(SwayWallpaperTest, RefusalsLeaveTheDesktopAsItWas) {
    ASSERT_TRUE(wallpaper->Set(red));
    // sway itself accepts a missing file and shows nothing.
    WriteFile(folder.path() / "fake.bmp", "GIF89a");
    for (const char* name : {"missing.bmp", "fake.bmp"}) {
        EXPECT_FALSE(wallpaper->Set((folder.path() / name).string())) << name;
    }
    EXPECT_FALSE(wallpaper->Set(""));
    EXPECT_EQ(wallpaper->Current(), red);
    ExpectOnScreen(kRed);
}

TEST_F(SwayWallpaperTest, AConnectionThatBrokeIsOpenedAgain) {
    ASSERT_TRUE(wallpaper->Set(red));
    session->End(*sway);
    EXPECT_FALSE(wallpaper->Set(red));  // at once, with the reason on standard error
    StartSway();                        // on the same socket path
    const std::string blue = (folder.path() / "blue.bmp").string();
    WriteSolidBitmap(blue, kBlue);
    ASSERT_TRUE(wallpaper->Set(blue));
    ExpectOnScreen(kBlue);
}

TEST_F(SwayWallpaperTest, AwkwardNamesReachTheDesktopExactlyAndRunNothing) {
    ExpectAwkwardNamesComeBackAndTheLastShown(
        *wallpaper, folder.path(), sandbox.home(),
        [this](std::uint32_t colour) { ExpectOnScreen(colour); });
}

// The program copied alone into a folder of its own, its caption file beside it, sets this
// desktop's wallpaper as the installed one does: every backend is inside the one file.
TEST_F(SwayWallpaperTest, TheProgramCopiedAloneChangesTheWallpaper) {
    ExpectTheCopiedProgramChangesTheWallpaper(
        sandbox.environment, folder.path(),
        [this](std::uint32_t colour) { ExpectOnScreen(colour); });
}

}  // namespace
}  // namespace zorim::test

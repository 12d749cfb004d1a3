/*
 * Drives a real MATE desktop drawn by caja through GSettingsWallpaper and checks both the pixels
 * on screen and the path read back from the settings. The fixture starts the desktop, builds one
 * GSettingsWallpaper for the MATE family and writes a red bitmap; each test then sets files and
 * compares the screen with ExpectOnScreen and the setting with Current.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/wallpaper_gsettings.h"
#include "support/awkward_names.h"
#include "support/child_process.h"
#include "support/desktop_session.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using platform::GSettingsFamily;
using platform::GSettingsWallpaper;

// MATE's desktop, drawn by caja, on an X server and a session bus of the test's own.
class MateScreenTest : public XDesktopTest {
protected:
    void SetUp() override {
        StartMateDesktop();
        // Returns before building the wallpaper when the desktop could not be started, and gtest
        // then does not run the test body.
        if (IsSkipped() || HasFatalFailure()) return;
        wallpaper = std::make_unique<GSettingsWallpaper>(GSettingsFamily::Mate, "MATE",
                                                         sandbox.environment);
        red = SolidBitmap("red.bmp", kRed);
    }

    std::unique_ptr<GSettingsWallpaper> wallpaper;
    std::string red;
};

TEST_F(MateScreenTest, EachBitmapIsShownAndReadBack) {
    const std::string blue = (folder.path() / "blue.bmp").string();
    WriteSolidBitmap(blue, kBlue);

    ASSERT_TRUE(wallpaper->Set(red)) << wallpaper->Describe();
    ExpectOnScreen(kRed);
    EXPECT_EQ(wallpaper->Current(), red);
    ASSERT_TRUE(wallpaper->Set(blue));
    ExpectOnScreen(kBlue);
    // A fresh object reads the value back, so Current reflects the stored setting and not anything
    // the first object kept.
    EXPECT_EQ(GSettingsWallpaper(GSettingsFamily::Mate, "MATE", sandbox.environment).Current(),
              blue);

    // The same name with new content.
    WriteSolidBitmap(blue, kGreen);
    // The path is unchanged but the file's content is not, so the screen turning green shows that
    // setting the same path again redraws.
    ASSERT_TRUE(wallpaper->Set(blue));
    ExpectOnScreen(kGreen);
}

TEST_F(MateScreenTest, AwkwardNamesReachTheDesktopExactlyAndRunNothing) {
    ExpectAwkwardNamesComeBackExactly(*wallpaper, *wallpaper, folder.path(), sandbox.home());
    const std::string last = (folder.path() / kAwkwardNames.back()).string();
    WriteSolidBitmap(last, kBlue);
    ASSERT_TRUE(wallpaper->Set(last));
    ExpectOnScreen(kBlue);
}

}  // namespace
}  // namespace zorim::test

/*
 * Runs the GSettings backend, in its MATE family with the Mate drawer, against a live caja
 * desktop. SetUp starts that desktop and builds one backend, and each test hands it to shared
 * checks that compare what the screen shows.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/linux/desktops/wallpaper_gsettings.h"
#include "support/child_process.h"
#include "support/desktop_session.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using platform::Drawer;
using platform::GSettingsFamily;
using platform::GSettingsWallpaper;

// MATE's desktop, drawn by caja, on an X server and a session bus of the test's own.
class MateScreenTest : public XDesktopTest {
protected:
    void SetUp() override {
        StartMateDesktop();
        // A skip or fatal assertion inside StartMateDesktop only returns from that helper, so
        // SetUp must stop here itself rather than build a backend with no desktop behind it.
        if (IsSkipped() || HasFatalFailure()) return;
        wallpaper = std::make_unique<GSettingsWallpaper>(GSettingsFamily::Mate, "MATE",
                                                         Drawer::Mate, sandbox.environment);
    }

    std::unique_ptr<GSettingsWallpaper> wallpaper;
};

TEST_F(MateScreenTest, EachBitmapIsShownAndReadBack) {
    ExpectEachBitmapShown(
        *wallpaper,
        [this] {
            return std::make_unique<GSettingsWallpaper>(GSettingsFamily::Mate, "MATE", Drawer::Mate,
                                                        sandbox.environment);
        },
        folder.path(), OnScreen());
}

TEST_F(MateScreenTest, AwkwardNamesReachTheDesktopExactlyAndRunNothing) {
    ExpectAwkwardNamesComeBackAndTheLastShown(*wallpaper, folder.path(), sandbox.home(),
                                              OnScreen());
}

}  // namespace
}  // namespace zorim::test

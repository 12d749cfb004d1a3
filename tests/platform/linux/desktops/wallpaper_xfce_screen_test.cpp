#include <gtest/gtest.h>
#include <signal.h>

#include "platform/linux/desktops/wallpaper_xfce.h"
#include "support/child_process.h"
#include "support/copied_program.h"
#include "support/desktop_session.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

using platform::XfceWallpaper;

// XFCE's desktop, xfdesktop, on an X server and a session bus of the test's own, with its settings
// daemon started by that bus.
class XfceScreenTest : public XDesktopTest {
protected:
    XfceScreenTest() = default;
    explicit XfceScreenTest(const XScreen& screen) : XDesktopTest(screen) {}

    void SetUp() override {
        StartXfceDesktop();
        if (IsSkipped() || HasFatalFailure()) return;
        wallpaper = std::make_unique<XfceWallpaper>(sandbox.environment);
        // xfdesktop has read its settings once it writes its own: 4.18 stores a backdrop for
        // each workspace of each monitor, 4.20 stores none until one is picked but marks the
        // settings it has migrated. A backdrop changed before that may crash it.
        ASSERT_TRUE(Eventually(
            [this] {
                return wallpaper->Current().value_or("") != "" ||
                       RunToEnd({"xfconf-query", "-c", "xfce4-desktop", "-p",
                                 "/last-settings-migration-version"},
                                sandbox.environment);
            },
            std::chrono::seconds(30)))
            << "xfdesktop wrote none of its settings";
    }

    std::unique_ptr<XfceWallpaper> wallpaper;
};

// xfdesktop keeps a backdrop for each monitor, each of which must show the picture.
class XfceTwoMonitorScreenTest : public XfceScreenTest {
protected:
    XfceTwoMonitorScreenTest() : XfceScreenTest(XScreen::Xorg(2)) {}
};

TEST_F(XfceTwoMonitorScreenTest, EachBitmapIsShownOnEveryMonitorAndReadBack) {
    ExpectEachBitmapShown(
        *wallpaper, [this] { return std::make_unique<XfceWallpaper>(sandbox.environment); },
        folder.path(), OnScreen());
}

// Each name in a colour of its own, shown before the next is set: xfdesktop crashes when its
// backdrop changes while it still loads the one before. On one monitor: with two, xfdesktop
// 4.18 at times crashes as the second monitor's backdrop changes just after the first's.
TEST_F(XfceScreenTest, AwkwardNamesReachTheDesktopExactlyAndRunNothing) {
    ExpectEachAwkwardNameShown(*wallpaper, folder.path(), sandbox.home(), OnScreen());
}

// xfdesktop crashed or was killed: its settings daemon still takes a backdrop, and the screen
// stays as it is. A set fails with the reason until xfdesktop is back, and then shows.
TEST_F(XfceScreenTest, WhileXfdesktopIsGoneTheSetFailsWithTheReason) {
    const std::string red = SolidBitmap("red.bmp", kRed);
    ASSERT_TRUE(wallpaper->Set(red));
    ExpectOnScreen(kRed);
    ::kill(xfdesktop->pid(), SIGKILL);
    session->End(*xfdesktop);
    BusClient bus(sandbox.environment);
    ASSERT_TRUE(Eventually([&] { return !bus.Owned("org.xfce.xfdesktop"); }));

    const std::string blue = SolidBitmap("blue.bmp", kBlue);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(wallpaper->Set(blue));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("zorim: xfce: xfdesktop, which draws the wallpaper, is not running"),
              std::string::npos)
        << said;
    EXPECT_EQ(wallpaper->Current(), red);

    RestartXfdesktop();
    ASSERT_FALSE(HasFatalFailure());
    ExpectOnScreen(kRed);
    ASSERT_TRUE(wallpaper->Set(blue));
    ExpectOnScreen(kBlue);
}

// The program copied alone into a folder of its own, its caption file beside it, sets this
// desktop's wallpaper as the installed one does: every backend is inside the one file.
TEST_F(XfceScreenTest, TheProgramCopiedAloneChangesTheWallpaper) {
    ExpectTheCopiedProgramChangesTheWallpaper(sandbox.environment, folder.path(), OnScreen());
}

}  // namespace
}  // namespace zorim::test

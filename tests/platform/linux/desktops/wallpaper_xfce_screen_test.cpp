#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/linux/desktops/wallpaper_xfce.h"
#include "support/child_process.h"
#include "support/copied_program.h"
#include "support/desktop_session.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using platform::XfceWallpaper;

// XFCE's desktop, xfdesktop, on an X server and a session bus of the test's own, with its settings
// daemon started by that bus. Its window stays unmapped without a window manager, hence xfwm4.
class XfceScreenTest : public XDesktopTest {
protected:
    XfceScreenTest() = default;
    explicit XfceScreenTest(const XScreen& screen) : XDesktopTest(screen) {}

    void SetUp() override {
        if (!ProgramExists("xfdesktop") || !ProgramExists("xfwm4") ||
            !ProgramExists("dbus-daemon")) {
            GTEST_SKIP() << "xfdesktop or xfwm4 is not installed (scripts/setup.sh desktops)";
        }
        if (!fs::exists("/usr/share/dbus-1/services/org.xfce.Xfconf.service")) {
            GTEST_SKIP() << "xfconf is not installed (scripts/setup.sh desktops)";
        }
        SkipWithoutServer();
        if (IsSkipped()) return;
        OpenSession("XFCE");
        // No accessibility bus to start and end.
        sandbox.environment.variables["NO_AT_BRIDGE"] = "1";
        ASSERT_TRUE(session->StartBus()) << "the private bus did not start";
        WriteQuietDesktopSettings();
        session->Start({"xfwm4", "--compositor=off"});
        session->Start({"xfdesktop"});
        wallpaper = std::make_unique<XfceWallpaper>(sandbox.environment);
        // The desktop stores a backdrop for each workspace of each monitor once it is up.
        ASSERT_TRUE(Eventually([this] { return wallpaper->Current().value_or("") != ""; },
                               std::chrono::seconds(30)))
            << "xfdesktop stored no backdrop";
        // It crashes when a backdrop changes while it still loads its first one: wait until
        // that one is on screen.
        ASSERT_TRUE(Eventually(
            [this] {
                const auto centres = Centres();
                return centres && std::ranges::find(*centres, 0u) == centres->end();
            },
            std::chrono::seconds(30)))
            << "xfdesktop drew no backdrop on some monitor";
    }

    // One workspace and no desktop icons. The icon view starts a file manager (any that owns
    // org.freedesktop.FileManager1, caja among them), a thumbnailer and volume monitors, and the
    // thumbnails it loads at start-up once corrupted xfdesktop's heap while a backdrop changed.
    // None of that is what the test looks at.
    void WriteQuietDesktopSettings() {
        WriteChannel("xfce4-desktop", R"(  <property name="desktop-icons" type="empty">
    <property name="style" type="int" value="0"/>
  </property>
)");
        WriteChannel("xfwm4", R"(  <property name="general" type="empty">
    <property name="workspace_count" type="int" value="1"/>
  </property>
)");
    }
    // An xfconf channel's file, which the settings daemon reads when it starts.
    void WriteChannel(const std::string& channel, const std::string& properties) {
        const fs::path channels = sandbox.configFolder() / "xfce4/xfconf/xfce-perchannel-xml";
        fs::create_directories(channels);
        WriteFile(channels / (channel + ".xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<channel name=\"" + channel +
                      "\" version=\"1.0\">\n" + properties + "</channel>\n");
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

// The program copied alone into a folder of its own, its caption file beside it, sets this
// desktop's wallpaper as the installed one does: every backend is inside the one file.
TEST_F(XfceScreenTest, TheProgramCopiedAloneChangesTheWallpaper) {
    ExpectTheCopiedProgramChangesTheWallpaper(sandbox.environment, folder.path(), OnScreen());
}

}  // namespace
}  // namespace zorim::test

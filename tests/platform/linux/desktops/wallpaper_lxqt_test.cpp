#include "platform/linux/desktops/wallpaper_lxqt.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/child_process.h"
#include "support/copied_program.h"
#include "support/desktop_session.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using platform::LxqtWallpaper;

// The real desktop of LXQt, pcmanfm-qt, on an X server and a session bus of the test's own.
class LxqtWallpaperTest : public XDesktopTest {
protected:
    void SetUp() override {
        if (!ProgramExists("pcmanfm-qt") || !ProgramExists("dbus-daemon")) {
            GTEST_SKIP() << "pcmanfm-qt is not installed (scripts/setup.sh test)";
        }
        if (server.display().empty()) GTEST_SKIP() << "Xvfb is missing or did not start";
        OpenSession("LXQt");
        sandbox.environment.variables["QT_QPA_PLATFORM"] = "xcb";
        ASSERT_TRUE(session->StartBus()) << "the private bus did not start";
        session->Start({"pcmanfm-qt", "--desktop", "--profile=lxqt"});
        ASSERT_TRUE(Eventually([this] { return Running(); }, std::chrono::seconds(30)))
            << "pcmanfm-qt did not come on the bus";
        wallpaper = std::make_unique<LxqtWallpaper>(sandbox.environment);
        red = SolidBitmap("red.bmp", kRed);
    }
    bool Running() {
        return RunToEnd({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                         "/org/freedesktop/DBus", "org.freedesktop.DBus.GetNameOwner",
                         "string:org.pcmanfm.PCManFM"},
                        sandbox.environment);
    }
    fs::path SettingsFile() const {
        return sandbox.configFolder() / "pcmanfm-qt/lxqt/settings.conf";
    }

    std::unique_ptr<LxqtWallpaper> wallpaper;
    std::string red;
};

// The desktop ignores a path it shows already, so the same name with new content needs a fresh
// name.
TEST_F(LxqtWallpaperTest, EachBitmapIsShownAndReadBack) {
    ExpectEachBitmapShown(
        *wallpaper, [this] { return std::make_unique<LxqtWallpaper>(sandbox.environment); },
        folder.path(), OnScreen());
    // The desktop is given a plain path of ours, never a URL.
    EXPECT_NE(
        ReadFile(SettingsFile())
            .find("Wallpaper=" + sandbox.cacheFolder().string() + "/zorim/wallpapers/wallpaper-"),
        std::string::npos);
}

TEST_F(LxqtWallpaperTest, RefusalsLeaveTheDesktopAsItWas) {
    ASSERT_TRUE(wallpaper->Set(red));
    // The desktop itself answers success for a missing file.
    WriteFile(folder.path() / "fake.bmp", "GIF89a");
    for (const char* name : {"missing.bmp", "fake.bmp", ""}) {
        EXPECT_FALSE(wallpaper->Set(name[0] == '\0' ? "" : (folder.path() / name).string()))
            << name;
    }
    EXPECT_EQ(wallpaper->Current(), red);
    ExpectOnScreen(kRed);
}

TEST_F(LxqtWallpaperTest, AwkwardNamesReachTheDesktopExactlyAndRunNothing) {
    ExpectAwkwardNamesComeBackAndTheLastShown(*wallpaper, folder.path(), sandbox.home(),
                                              OnScreen());
}

TEST(LxqtWallpaperWithoutDesktopTest, IsRefused) {
    if (!ProgramExists("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is missing";
    Sandbox sandbox;
    DesktopSession session(sandbox.environment);
    ASSERT_TRUE(session.StartBus());
    TempDir folder;
    const std::string red = (folder.path() / "red.bmp").string();
    WriteSolidBitmap(red, kRed);
    LxqtWallpaper wallpaper(sandbox.environment);
    EXPECT_EQ(wallpaper.Current(), "");  // a desktop that never saved its settings
    EXPECT_FALSE(wallpaper.Set(red));
    std::error_code error;
    EXPECT_TRUE(fs::is_empty(sandbox.cacheFolder() / "zorim/wallpapers", error));
}

// The program copied alone into a folder of its own, its caption file beside it, sets this
// desktop's wallpaper as the installed one does: every backend is inside the one file.
TEST_F(LxqtWallpaperTest, TheProgramCopiedAloneChangesTheWallpaper) {
    ExpectTheCopiedProgramChangesTheWallpaper(sandbox.environment, folder.path(), OnScreen());
}

}  // namespace
}  // namespace zorim::test

#include "platform/linux/desktops/wallpaper_lxde.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/linux/x11/wallpaper_x11.h"
#include "platform/linux/x11/x11_screen.h"
#include "support/child_process.h"
#include "support/copied_program.h"
#include "support/desktop_session.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using platform::LxdeWallpaper;

// The real desktop of LXDE, pcmanfm, on an X server and in a session of the test's own.
class LxdeWallpaperTest : public XDesktopTest {
protected:
    LxdeWallpaperTest() = default;
    explicit LxdeWallpaperTest(const XScreen& screen) : XDesktopTest(screen) {}

    void SetUp() override {
        if (!ProgramExists("pcmanfm")) {
            GTEST_SKIP() << "pcmanfm is not installed (scripts/setup.sh test)";
        }
        SkipWithoutServer();
        if (IsSkipped()) return;
        OpenSession("LXDE");
        red = SolidBitmap("red.bmp", kRed);
    }
    void StartDesktop(const std::vector<std::string>& profile = {"--profile", "LXDE"}) {
        std::vector<std::string> argv = {"pcmanfm", "--desktop"};
        argv.insert(argv.end(), profile.begin(), profile.end());
        desktop = &session->Start(argv);
        ASSERT_TRUE(Eventually([this] { return DesktopShown(); }, std::chrono::seconds(30)))
            << "pcmanfm's desktop did not come";
        wallpaper = std::make_unique<LxdeWallpaper>(sandbox.environment);
    }
    bool DesktopShown() {
        const auto windows = platform::CoveringDesktopWindows(server.display());
        return windows && !windows->empty();
    }
    fs::path ItemsFile() const {
        return sandbox.configFolder() / "pcmanfm/LXDE/desktop-items-0.conf";
    }

    std::unique_ptr<LxdeWallpaper> wallpaper;
    ChildProcess* desktop = nullptr;
    std::string red;
};

// The desktop ignores a path it shows already, so the same name with new content needs a fresh
// name. A fresh profile's plain colour would show no picture: the placement asked is "stretch".
TEST_F(LxdeWallpaperTest, EachBitmapIsShownAndReadBack) {
    StartDesktop();
    if (HasFatalFailure()) return;
    ExpectEachBitmapShown(
        *wallpaper, [this] { return std::make_unique<LxdeWallpaper>(sandbox.environment); },
        folder.path(), OnScreen());
    const std::string items = ReadFile(ItemsFile());
    EXPECT_NE(
        items.find("wallpaper=" + sandbox.cacheFolder().string() + "/zorim/wallpapers/wallpaper-"),
        std::string::npos)
        << items;
    EXPECT_NE(items.find("wallpaper_mode=stretch"), std::string::npos) << items;
}

// A placement the user chose is kept.
TEST_F(LxdeWallpaperTest, TheUsersPlacementIsKept) {
    WriteFile(ItemsFile(), "[*]\nwallpaper_mode=center\nwallpaper_common=1\n");
    StartDesktop();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(wallpaper->Set(red));
    ExpectOnScreen(kRed);
    EXPECT_NE(ReadFile(ItemsFile()).find("wallpaper_mode=center"), std::string::npos);
}

// A desktop started with a profile of its own (as distributions built on LXDE do) keeps its
// settings there: that is where the picture is read back from.
TEST_F(LxdeWallpaperTest, TheRunningDesktopsProfileIsFollowed) {
    StartDesktop({"--profile=lubuntu"});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(wallpaper->Set(red));
    ExpectOnScreen(kRed);
    EXPECT_EQ(wallpaper->Current(), red);
    EXPECT_NE(ReadFile(sandbox.configFolder() / "pcmanfm/lubuntu/desktop-items-0.conf")
                  .find("wallpaper=" + sandbox.cacheFolder().string()),
              std::string::npos);
    EXPECT_FALSE(fs::exists(ItemsFile()));
}

TEST_F(LxdeWallpaperTest, RefusalsLeaveTheDesktopAsItWas) {
    StartDesktop();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(wallpaper->Set(red));
    // The command itself answers success for a missing file or one it cannot load.
    WriteFile(folder.path() / "fake.bmp", "GIF89a");
    for (const char* name : {"missing.bmp", "fake.bmp", ""}) {
        EXPECT_FALSE(wallpaper->Set(name[0] == '\0' ? "" : (folder.path() / name).string()))
            << name;
    }
    // A pcmanfm that cannot be run.
    platform::Environment noProgram = sandbox.environment;
    noProgram.variables["PATH"] = (folder.path() / "empty").string();
    EXPECT_FALSE(LxdeWallpaper(noProgram).Set(SolidBitmap("blue.bmp", kBlue)));
    EXPECT_EQ(wallpaper->Current(), red);
    ExpectOnScreen(kRed);
}

TEST_F(LxdeWallpaperTest, AwkwardNamesReachTheDesktopExactlyAndRunNothing) {
    StartDesktop();
    if (HasFatalFailure()) return;
    ExpectAwkwardNamesComeBackAndTheLastShown(*wallpaper, folder.path(), sandbox.home(),
                                              OnScreen());
}

// What users met: the bare X11 way draws the root window, which pcmanfm's desktop hides.
TEST_F(LxdeWallpaperTest, TheRootWindowUnderTheDesktopIsNotReportedAsSet) {
    StartDesktop();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(wallpaper->Set(red));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::X11Wallpaper(sandbox.environment).Set(SolidBitmap("blue.bmp", kBlue)));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("\"pcmanfm\" (\"Pcmanfm\")"), std::string::npos) << said;
    ExpectOnScreen(kRed);
}

// Without its desktop, pcmanfm's command would save the picture in the profile and end, with
// nothing on the screen.
TEST_F(LxdeWallpaperTest, WithoutTheDesktopASetIsRefused) {
    LxdeWallpaper alone(sandbox.environment);
    EXPECT_FALSE(alone.Set(red));
    EXPECT_EQ(alone.Current(), "");
    EXPECT_FALSE(fs::exists(ItemsFile()));
    const fs::path links = sandbox.cacheFolder() / "zorim/wallpapers";
    EXPECT_TRUE(!fs::exists(links) || fs::is_empty(links));
}

// pcmanfm's command changes the first monitor's picture only, and the running desktop reads the
// other monitors' settings only when it starts: Zorim starts it again, and every monitor shows each
// picture at once. The desktop ends with the X server, as in any session.
class LxdeTwoMonitorTest : public LxdeWallpaperTest {
protected:
    LxdeTwoMonitorTest() : LxdeWallpaperTest(XScreen::Xorg(2)) {}
};

TEST_F(LxdeTwoMonitorTest, EveryMonitorShowsEachPictureAndTheDesktopStaysUp) {
    StartDesktop();
    if (HasFatalFailure()) return;
    for (const std::uint32_t colour : {kRed, kBlue}) {
        ASSERT_TRUE(wallpaper->Set(SolidBitmap(std::to_string(colour) + ".bmp", colour)));
        ExpectOnScreen(colour);
        const auto windows = platform::CoveringDesktopWindows(server.display());
        ASSERT_TRUE(windows);
        EXPECT_EQ(windows->size(), 2u) << "pcmanfm's desktop is not back on both monitors";
    }
    EXPECT_EQ(wallpaper->Current(), folder.path() / (std::to_string(kBlue) + ".bmp"));
}

// The program copied alone into a folder of its own, its caption file beside it, sets this
// desktop's wallpaper as the installed one does: every backend is inside the one file.
TEST_F(LxdeWallpaperTest, TheProgramCopiedAloneChangesTheWallpaper) {
    StartDesktop();
    if (HasFatalFailure()) return;
    ExpectTheCopiedProgramChangesTheWallpaper(sandbox.environment, folder.path(), OnScreen());
}

}  // namespace
}  // namespace zorim::test

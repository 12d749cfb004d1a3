#include "platform/linux/desktops/wallpaper_plasma.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/child_process.h"
#include "support/copied_program.h"
#include "support/desktop_session.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using platform::PlasmaWallpaper;

// The real shell of KDE Plasma 5, with software rendering on an X server of the test's own and
// a session bus started after DISPLAY is set, so that the helpers the bus starts find the screen.
class PlasmaWallpaperTest : public XDesktopTest {
protected:
    PlasmaWallpaperTest() = default;
    explicit PlasmaWallpaperTest(const XScreen& screen) : XDesktopTest(screen) {}

    void SetUp() override {
        if (!ProgramExists("plasmashell") || !ProgramExists("dbus-daemon")) {
            GTEST_SKIP() << "plasmashell is not installed (scripts/setup.sh test)";
        }
        SkipWithoutServer();
        if (IsSkipped()) return;
        OpenSession("KDE");
        auto& variables = sandbox.environment.variables;
        variables["QT_QPA_PLATFORM"] = "xcb";
        variables["QT_QUICK_BACKEND"] = "software";
        variables["LIBGL_ALWAYS_SOFTWARE"] = "1";
        ASSERT_TRUE(session->StartBus()) << "the private bus did not start";
        session->Start({"plasmashell", "--no-respawn"});
        wallpaper = std::make_unique<PlasmaWallpaper>(sandbox.environment);
        const int monitors = server.screen().monitors;
        ASSERT_TRUE(
            Eventually([&] { return DesktopCount() >= monitors; }, std::chrono::seconds(60)))
            << "plasmashell showed no desktop on each of " << monitors << " monitors";
    }
    // How many desktops the shell has, asked through a script of its own.
    int DesktopCount() {
        PlasmaWallpaperProbe probe(sandbox.environment);
        return probe.Count();
    }

    // Asks the shell how many desktops it has, without going through the backend.
    class PlasmaWallpaperProbe {
    public:
        explicit PlasmaWallpaperProbe(const platform::Environment& environment)
            : m_bus(environment) {}
        int Count() {
            GVariant* reply = m_bus.Call(
                "org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript",
                g_variant_new("(s)", "print(desktops().length)"), G_VARIANT_TYPE("(s)"));
            if (reply == nullptr) return 0;
            const gchar* text = nullptr;
            g_variant_get(reply, "(&s)", &text);
            const int count = std::atoi(text);
            g_variant_unref(reply);
            return count;
        }

    private:
        platform::SessionBus m_bus;
    };

    std::unique_ptr<PlasmaWallpaper> wallpaper;
};

// Plasma caches by path, yet a bitmap changed under the same name is shown.
TEST_F(PlasmaWallpaperTest, EachBitmapIsShownAndReadBack) {
    ExpectEachBitmapShown(
        *wallpaper, [this] { return std::make_unique<PlasmaWallpaper>(sandbox.environment); },
        folder.path(), OnScreen());
}

// One desktop for each monitor: the picture is set on each of them, not only the first.
class PlasmaTwoMonitorTest : public PlasmaWallpaperTest {
protected:
    PlasmaTwoMonitorTest() : PlasmaWallpaperTest(XScreen::Xorg(2)) {}
};

TEST_F(PlasmaTwoMonitorTest, EachBitmapIsShownOnEveryMonitor) {
    ExpectEachBitmapShown(
        *wallpaper, [this] { return std::make_unique<PlasmaWallpaper>(sandbox.environment); },
        folder.path(), OnScreen());
}

TEST_F(PlasmaWallpaperTest, RefusalsLeaveTheDesktopAsItWas) {
    const std::string red = (folder.path() / "red.bmp").string();
    WriteSolidBitmap(red, kRed);
    ASSERT_TRUE(wallpaper->Set(red));
    WriteFile(folder.path() / "fake.bmp", "GIF89a");
    for (const char* name : {"missing.bmp", "fake.bmp"}) {
        EXPECT_FALSE(wallpaper->Set((folder.path() / name).string())) << name;
    }
    EXPECT_EQ(wallpaper->Current(), red);
    ExpectOnScreen(kRed);
}

TEST_F(PlasmaWallpaperTest, AwkwardNamesReachTheDesktopExactlyAndRunNothing) {
    ExpectAwkwardNamesComeBackAndTheLastShown(*wallpaper, folder.path(), sandbox.home(),
                                              OnScreen());
}

// Without the shell on the bus, a call fails at once with a reason instead of hanging.
TEST(PlasmaWallpaperWithoutShellTest, IsRefusedAndCannotBeRead) {
    if (!ProgramExists("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is missing";
    Sandbox sandbox;
    DesktopSession session(sandbox.environment);
    ASSERT_TRUE(session.StartBus());
    TempDir folder;
    const std::string red = (folder.path() / "red.bmp").string();
    WriteSolidBitmap(red, kRed);
    PlasmaWallpaper wallpaper(sandbox.environment);
    EXPECT_FALSE(wallpaper.Set(red));
    EXPECT_EQ(wallpaper.Current(), std::nullopt);
    std::error_code error;
    EXPECT_TRUE(fs::is_empty(sandbox.cacheFolder() / "zorim/wallpapers", error));
}

// The program copied alone into a folder of its own, its caption file beside it, sets this
// desktop's wallpaper as the installed one does: every backend is inside the one file.
TEST_F(PlasmaWallpaperTest, TheProgramCopiedAloneChangesTheWallpaper) {
    ExpectTheCopiedProgramChangesTheWallpaper(sandbox.environment, folder.path(), OnScreen());
}

}  // namespace
}  // namespace zorim::test

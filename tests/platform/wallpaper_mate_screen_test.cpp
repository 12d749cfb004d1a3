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

// MATE's desktop, drawn by caja, on an X server and a session bus of the test's own. caja and
// the program share GSettings' keyfile backend in the sandbox: caja watches that file, so it
// sees each change as it would see one in dconf, and no settings daemon outlives the test.
class MateScreenTest : public XDesktopTest {
protected:
    void SetUp() override {
        if (!ProgramExists("caja") || !ProgramExists("dbus-daemon")) {
            GTEST_SKIP() << "caja is not installed (scripts/setup.sh desktops)";
        }
        if (!fs::exists("/usr/share/glib-2.0/schemas/org.mate.background.gschema.xml")) {
            GTEST_SKIP() << "MATE's schemas are not installed (scripts/setup.sh desktops)";
        }
        if (server.display().empty()) GTEST_SKIP() << "Xvfb is missing or did not start";
        OpenSession("MATE");
        auto& variables = sandbox.environment.variables;
        variables["GSETTINGS_BACKEND"] = "keyfile";
        variables["XDG_DATA_DIRS"] = "/usr/share";
        variables["XDG_DATA_HOME"] = (sandbox.home() / "data").string();
        variables.erase("GSETTINGS_SCHEMA_DIR");
        variables["NO_AT_BRIDGE"] = "1";  // no accessibility bus to start and end
        ASSERT_TRUE(session->StartBus()) << "the private bus did not start";
        session->Start({"caja", "-n", "--force-desktop"});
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
    EXPECT_EQ(GSettingsWallpaper(GSettingsFamily::Mate, "MATE", sandbox.environment).Current(),
              blue);

    // The same name with new content.
    WriteSolidBitmap(blue, kGreen);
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

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/linux/desktops/desktop_choice.h"
#include "support/child_process.h"
#include "support/copied_program.h"
#include "support/desktop_session.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;

// A user who builds Zorim may copy `zorim` alone into a folder of its own, with the caption file
// beside it: that copy changes the wallpaper and shows the captions as the installed program does.
// The desktops' own tests give the same proof on each desktop; these need none.
class CopiedProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (server.display().empty()) GTEST_SKIP() << server.problem();
        auto& variables = sandbox.environment.variables;
        for (const char* name : {"XDG_CURRENT_DESKTOP", "WAYLAND_DISPLAY", "SWAYSOCK"}) {
            variables.erase(name);
        }
        variables["DISPLAY"] = server.display();
    }

    // The 0xRRGGBB colour at the centre of the X screen, read from the server itself.
    std::optional<std::uint32_t> ScreenCentre() {
        xcb_connection_t* x = xcb_connect(server.display().c_str(), nullptr);
        std::optional<std::uint32_t> colour;
        if (xcb_connection_has_error(x) == 0) {
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
            xcb_get_image_reply_t* reply = xcb_get_image_reply(
                x,
                xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root,
                              static_cast<std::int16_t>(screen->width_in_pixels / 2),
                              static_cast<std::int16_t>(screen->height_in_pixels / 2), 1, 1, ~0u),
                nullptr);
            if (reply != nullptr && xcb_get_image_data_length(reply) >= 4) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, xcb_get_image_data(reply), 4);
                colour = pixel & 0xffffff;
            }
            std::free(reply);
        }
        xcb_disconnect(x);
        return colour;
    }

    Sandbox sandbox;
    XServer server{sandbox.environment, XScreen{}};
    TempDir folder;
};

// A window manager's own session, with no desktop: the copy draws the X root window.
TEST_F(CopiedProgramTest, SetsTheBareX11RootAndShowsTheCaptionBesideIt) {
    ExpectTheCopiedProgramChangesTheWallpaper(
        sandbox.environment, folder.path(), [this](std::uint32_t colour) {
            ExpectCentreBecomes([this] { return ScreenCentre(); }, colour);
        });
}

// A session of the GNOME family whose settings are GSettings' keyfile in the private home: what
// the copy set is what the desktop's settings name, read back as the desktop's wallpaper. Unity's,
// as GNOME's own change needs GNOME Shell running to show it, and Unity's drawer is not looked for.
TEST_F(CopiedProgramTest, SetsAGSettingsDesktopAndShowsTheCaptionBesideIt) {
    if (!fs::exists("/usr/share/glib-2.0/schemas/org.gnome.desktop.background.gschema.xml")) {
        GTEST_SKIP() << "GNOME's settings schemas are not installed (scripts/setup.sh test)";
    }
    auto& variables = sandbox.environment.variables;
    variables["XDG_CURRENT_DESKTOP"] = "Unity";
    variables["GSETTINGS_BACKEND"] = "keyfile";
    variables["XDG_DATA_DIRS"] = "/usr/share";
    variables["XDG_DATA_HOME"] = (sandbox.home() / "data").string();
    variables.erase("GSETTINGS_SCHEMA_DIR");
    ExpectTheCopiedProgramChangesTheWallpaper(
        sandbox.environment, folder.path(), [this](std::uint32_t) {
            EXPECT_EQ(platform::ChooseWallpaperBackend(sandbox.environment)->Current(),
                      CopiedProgramBitmap(folder.path()).string());
        });
}

// MATE's desktop, drawn by caja.
class CopiedProgramOnMateTest : public XDesktopTest {};

TEST_F(CopiedProgramOnMateTest, SetsTheWallpaperAndShowsTheCaptionBesideIt) {
    StartMateDesktop();
    if (IsSkipped() || HasFatalFailure()) return;
    ExpectTheCopiedProgramChangesTheWallpaper(sandbox.environment, folder.path(), OnScreen());
}

}  // namespace
}  // namespace zorim::test

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/linux/wallpaper_detect.h"
#include "platform/posix/wallpaper.h"
#include "support/child_process.h"
#include "support/desktop_session.h"
#include "support/sandbox.h"
#include "support/scoped_locale.h"

namespace zorim::test {
namespace {

TEST(WallpaperDetectTest, TheSessionsEnvironmentChoosesTheBackend) {
    struct Case {
        const char* desktop;  // XDG_CURRENT_DESKTOP, or nullptr when unset
        const char* display;
        const char* wayland;
        const char* backend;
        const char* swaysock = "";
    };
    const Case cases[] = {
        {"GNOME", "", "", "GNOME"},
        {"ubuntu:GNOME", ":0", "wayland-0", "GNOME"},
        {"gnome-flashback:gnome", ":0", "", "GNOME"},
        {"Budgie:GNOME", ":0", "", "Budgie"},
        {"GNOME:Budgie", ":0", "", "Budgie"},
        {"Unity:Unity7:ubuntu", ":0", "", "Unity"},
        {"X-Cinnamon", ":0", "", "Cinnamon"},
        {"mate", ":0", "", "MATE"},
        {"XFCE", ":0", "", "XFCE"},
        {"::xfce:", "", "", "XFCE"},
        // Plasma paints over the root window: its shell sets the picture, on X11 as on Wayland.
        {"KDE", ":0", "", "KDE Plasma"},
        {"KDE", ":0", "wayland-0", "KDE Plasma"},
        {"kde", "", "wayland-0", "KDE Plasma"},
        {"LXQt", ":0", "", "LXQt"},
        {"X-LXQt:LXQt", ":0", "", "LXQt"},
        {"LXDE", ":0", "", "LXDE"},
        {"sway", ":0", "wayland-1", "sway", "/run/user/1000/sway-ipc.sock"},
        // A desktop name borrowed for themes does not hide the compositor that paints.
        {"GNOME", "", "wayland-1", "sway", "/run/user/1000/sway-ipc.sock"},
        {nullptr, ":1", "", "X11"},
        // Only a session without any display keeps the wallpaper in the record alone.
        {"i3", "", "", "built-in"},
        {nullptr, "", "", "built-in"},
        // The X root window of a Wayland session is never seen, and no compositor answers at
        // wayland-1 here: no way is known to change what is seen.
        {"sway", ":0", "wayland-1", "Wayland"},  // no SWAYSOCK: no socket to talk to
        {"labwc:wlroots", "", "wayland-1", "Wayland"},
        {nullptr, "", "wayland-1", "Wayland"},
        {"KDEX", ":0", "", "X11"},
        {"GNOMEX", ":0", "", "X11"},  // tokens match whole, never in part
    };
    Sandbox sandbox;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop != nullptr ? c.desktop : "(unset)");
        platform::Environment environment;
        environment.variables["HOME"] = sandbox.home().string();
        environment.variables["GSETTINGS_BACKEND"] = "memory";
        if (c.desktop != nullptr) environment.variables["XDG_CURRENT_DESKTOP"] = c.desktop;
        if (*c.display != '\0') environment.variables["DISPLAY"] = c.display;
        if (*c.wayland != '\0') environment.variables["WAYLAND_DISPLAY"] = c.wayland;
        environment.variables["SWAYSOCK"] = c.swaysock;
        const auto backend = platform::ChooseWallpaperBackend(environment);
        EXPECT_EQ(backend->Name(), c.backend);
        EXPECT_EQ(backend->Describe().rfind(c.backend, 0), 0u) << backend->Describe();
    }
}

// The session's desktop names match by the case of A to Z alone, under every locale of
// kCaseLocales: a Turkish locale must not stop "mate" from naming MATE.
class DesktopTokenCaseTest : public UnderEachLocale {};

TEST_P(DesktopTokenCaseTest, MatchesWithoutRegardToAsciiCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"UNITY", "Unity"},         {"unity:unity7", "Unity"}, {"x-cinnamon", "Cinnamon"},
        {"BUDGIE:GNOME", "Budgie"}, {"mate", "MATE"},          {"xfce", "XFCE"},
        {"gnome", "GNOME"},
    };
    Sandbox sandbox;
    for (const auto& [desktop, backend] : cases) {
        SCOPED_TRACE(desktop);
        platform::Environment environment;
        environment.variables["HOME"] = sandbox.home().string();
        environment.variables["GSETTINGS_BACKEND"] = "memory";
        environment.variables["XDG_CURRENT_DESKTOP"] = desktop;
        environment.variables["DISPLAY"] = ":0";
        EXPECT_EQ(platform::ChooseWallpaperBackend(environment)->Name(), backend);
    }
}

// The backends live in modules beside the program. A program whose module is gone (a copy of it
// elsewhere, a broken install) says why at the change and refuses it, for either module, rather
// than report a change that never reached the desktop.
TEST(DesktopModuleTest, AProgramWithoutItsModuleRefusesTheChange) {
    Sandbox sandbox;
    const std::filesystem::path program = sandbox.home() / "bin" / "session_wallpaper_tool";
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::copy_file(ZORIM_SESSION_WALLPAPER_TOOL, program);
    const std::filesystem::path bitmap = sandbox.home() / "Pictures" / "red.bmp";
    WriteBitmap(bitmap);
    platform::Environment environment;
    environment.variables["HOME"] = sandbox.home().string();
    environment.variables["XDG_CONFIG_HOME"] = sandbox.configFolder().string();
    environment.variables["GSETTINGS_BACKEND"] = "keyfile";
    for (const char* desktop : {"GNOME", "LXDE"}) {
        SCOPED_TRACE(desktop);
        environment.variables["XDG_CURRENT_DESKTOP"] = desktop;
        ChildProcess copied({program.string(), "set", bitmap.string()}, environment);
        EXPECT_EQ(copied.Wait(), 1);
    }
    // The same program in its own place, beside its modules, sets it, with the test standing in
    // for GNOME Shell, which shows it.
    if (!ProgramExists("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is missing";
    DesktopSession session(environment);
    ASSERT_TRUE(session.StartBus()) << "the private bus did not start";
    BusClient shell(environment);
    ASSERT_TRUE(shell.Own("org.gnome.Shell"));
    environment.variables["XDG_CURRENT_DESKTOP"] = "GNOME";
    ChildProcess built({ZORIM_SESSION_WALLPAPER_TOOL, "set", bitmap.string()}, environment);
    EXPECT_EQ(built.Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Locales, DesktopTokenCaseTest, ::testing::ValuesIn(kCaseLocales),
                         LocaleTestName);

}  // namespace
}  // namespace zorim::test

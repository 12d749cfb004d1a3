#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/processes/session_bus.h"
#include "support/child_process.h"
#include "support/copied_program.h"
#include "support/desktop_session.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;

constexpr int kMonitorWidth = 1280;  // each virtual monitor's; they are 800 high

// GNOME Shell as a headless Wayland compositor with virtual monitors, in a session of the test's
// own: a private runtime folder and session bus, and a second, empty bus as the system bus,
// without which the shell does not start. The shell and the program meet in dconf, whose service
// the session bus starts with the sandbox's home.
class GnomeScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ProgramExists("gnome-shell") || !ProgramExists("dbus-daemon")) {
            GTEST_SKIP() << "gnome-shell is not installed (scripts/setup.sh desktops)";
        }
        if (!fs::exists("/usr/share/dbus-1/services/ca.desrt.dconf.service")) {
            GTEST_SKIP() << "dconf is not installed (scripts/setup.sh desktops)";
        }
        auto& variables = sandbox.environment.variables;
        variables.erase("DISPLAY");
        variables.erase("WAYLAND_DISPLAY");
        variables.erase("GSETTINGS_SCHEMA_DIR");
        variables["XDG_CURRENT_DESKTOP"] = "GNOME";
        variables["XDG_SESSION_TYPE"] = "wayland";
        variables["XDG_DATA_HOME"] = (sandbox.home() / "data").string();
        variables["GSETTINGS_BACKEND"] = "dconf";
        variables["LIBGL_ALWAYS_SOFTWARE"] = "1";
        variables["NO_AT_BRIDGE"] = "1";
        // While it starts, the shell forks to launch its input method daemon and runs JavaScript
        // in the forked child, which now and then deadlocks there; the shell then never answers.
        // That is the shell's fault, not the wallpaper's: such a start is thrown away.
        bool started = false;
        for (int attempt = 0; attempt < 3 && !started; ++attempt) started = StartShell();
        ASSERT_TRUE(started) << "GNOME Shell gave no screenshot: "
                             << (bus != nullptr ? bus->problem() : "its buses did not start");
        wallpaper = std::make_unique<SessionWallpaper>(sandbox.environment, folder.path());
    }

    // A new session with its buses and the shell; true once the shell takes screenshots.
    bool StartShell() {
        bus.reset();
        session.reset();
        session = std::make_unique<DesktopSession>(sandbox.environment);
        if (!StartSystemBus() || !session->StartBus()) return false;
        std::vector<std::string> argv = {"gnome-shell", "--wayland", "--headless", "--no-x11"};
        for (int monitor = 0; monitor < monitors; ++monitor) {
            argv.insert(argv.end(), {"--virtual-monitor", std::to_string(kMonitorWidth) + "x800"});
        }
        session->Start(argv);
        bus = std::make_unique<platform::SessionBus>(sandbox.environment);
        // The shell takes screenshots only for a few callers, known by a name they own.
        GVariant* owner = bus->Call(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.gnome.Screenshot", 0u), G_VARIANT_TYPE("(u)"));
        if (owner == nullptr) return false;
        g_variant_unref(owner);
        return Eventually([this] { return Centres().has_value(); }, std::chrono::seconds(30));
    }

    // A bus that only has to exist and let the shell talk to it: nothing owns a name on it.
    bool StartSystemBus() {
        const fs::path config = folder.path() / "system-bus.conf";
        WriteFile(config, "<busconfig>\n  <type>system</type>\n  <listen>unix:dir=" +
                              session->runtimeFolder().string() + "</listen>\n" +
                              R"(  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        ChildProcess& daemon = session->Start(
            {"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=3"});
        const std::optional<std::string> address = daemon.ReadLine();
        if (!address || address->empty()) return false;
        sandbox.environment.variables["DBUS_SYSTEM_BUS_ADDRESS"] = *address;
        return true;
    }

    // The colours at the centres of the shell's monitors, left to right, on its screenshot of
    // them all. It starts in the overview, whose centre is still the wallpaper.
    std::optional<std::vector<std::uint32_t>> Centres() {
        const fs::path file = folder.path() / "screen.png";
        std::error_code error;
        fs::remove(file, error);
        GVariant* reply =
            bus->Call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                      "org.gnome.Shell.Screenshot", "Screenshot",
                      g_variant_new("(bbs)", FALSE, FALSE, file.c_str()), G_VARIANT_TYPE("(bs)"));
        if (reply == nullptr) return std::nullopt;
        gboolean taken = FALSE;
        const gchar* written = nullptr;
        g_variant_get(reply, "(b&s)", &taken, &written);
        const fs::path shot = written != nullptr ? written : "";
        g_variant_unref(reply);
        if (!taken) return std::nullopt;
        return MonitorCentresOfImage(shot, monitors, kMonitorWidth);
    }
    ScreenCheck OnScreen() {
        return [this](std::uint32_t colour) {
            ExpectEveryCentreBecomes([this] { return Centres(); }, colour);
        };
    }

    Sandbox sandbox;
    TempDir folder;
    std::unique_ptr<DesktopSession> session;
    std::unique_ptr<platform::SessionBus> bus;
    std::unique_ptr<SessionWallpaper> wallpaper;
    int monitors = 1;  // virtual monitors, side by side
};

// Both answers of the image loader: the shell gets the bitmap itself, or a PNG copy.
TEST_F(GnomeScreenTest, EachBitmapIsShownAndReadBack) {
    for (const char* readsBmp : {"1", "0"}) {
        SCOPED_TRACE(std::string("ZORIM_IMAGE_LOADER_READS_BMP=") + readsBmp);
        platform::Environment environment = sandbox.environment;
        environment.variables["ZORIM_IMAGE_LOADER_READS_BMP"] = readsBmp;
        SessionWallpaper loader(environment, folder.path());
        ExpectEachBitmapShown(
            loader, [&] { return std::make_unique<SessionWallpaper>(environment, folder.path()); },
            folder.path(), OnScreen());
    }
}

// The picture is the background of every monitor, not only the primary one.
class GnomeTwoMonitorTest : public GnomeScreenTest {
protected:
    GnomeTwoMonitorTest() { monitors = 2; }
};

TEST_F(GnomeTwoMonitorTest, EachBitmapIsShownOnEveryMonitor) {
    ExpectEachBitmapShown(
        *wallpaper,
        [this] { return std::make_unique<SessionWallpaper>(sandbox.environment, folder.path()); },
        folder.path(), OnScreen());
}

// Each name is shown, not only stored: the shell reads the file from the name it is given.
TEST_F(GnomeScreenTest, AwkwardNamesReachTheDesktopExactlyAndRunNothing) {
    ExpectEachAwkwardNameShown(*wallpaper, folder.path(), sandbox.home(), OnScreen());
}

// The program copied alone into a folder of its own, its caption file beside it, sets this
// desktop's wallpaper as the installed one does: every backend is inside the one file.
TEST_F(GnomeScreenTest, TheProgramCopiedAloneChangesTheWallpaper) {
    ExpectTheCopiedProgramChangesTheWallpaper(sandbox.environment, folder.path(), OnScreen());
}

}  // namespace
}  // namespace zorim::test

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/copied_program.h"
#include "support/desktop_session.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;

// A desktop whose wallpaper lives in GSettings and that draws it with OpenGL on real monitors.
struct GSettingsDesktop {
    const char* name;
    const char* currentDesktop;  // XDG_CURRENT_DESKTOP, from which the backend is chosen
    const char* schema;          // where it keeps its wallpaper's "picture-uri"
    std::vector<std::vector<std::string>> programs;  // started in this order
    bool needsSessionManager = false;  // a stand-in owns the session manager's name first
    // Whether the desktop has finished starting, where it says so; null where it does not.
    std::function<bool(const std::string& busAddress)> started;
};

// Cinnamon's shell says on the bus when it has started; a change of background that comes while
// it still starts can be lost.
bool CinnamonStarted(const std::string& busAddress) {
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (bus == nullptr) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.Cinnamon", "/org/Cinnamon", "org.Cinnamon", "GetRunState", nullptr,
        G_VARIANT_TYPE("(i)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    g_object_unref(bus);
    if (reply == nullptr) return false;
    gint32 state = 0;
    g_variant_get(reply, "(i)", &state);
    g_variant_unref(reply);
    return state == 2;  // running
}

// The row's name in test output, in place of its bytes.
void PrintTo(const GSettingsDesktop& desktop, std::ostream* out) {
    *out << desktop.name;
}

const GSettingsDesktop kDesktops[] = {
    // Budgie's window manager draws the background itself, from GNOME's settings.
    {"Budgie",
     "Budgie:GNOME",
     "org.gnome.desktop.background",
     {{"budgie-wm", "--replace", "--sm-disable"}},
     false,
     nullptr},
    // Cinnamon's shell shows the root window's background, which its settings daemon's
    // background helper draws from Cinnamon's settings once the session runs.
    {"Cinnamon",
     "X-Cinnamon",
     "org.cinnamon.desktop.background",
     {{"cinnamon", "--replace", "--sm-disable"}, {"csd-background"}},
     true,
     CinnamonStarted},
};

// The desktop on an Xorg server of the test's own with two monitors side by side, in a session
// of its own. The desktop and the program meet in dconf, whose service the session bus starts
// with the sandbox's home: GSettings' keyfile backend would not do, as the desktop writes its own
// settings to that file from a copy it read before the program's change.
class GSettingsDesktopScreenTest : public XDesktopTest,
                                   public ::testing::WithParamInterface<GSettingsDesktop> {
protected:
    GSettingsDesktopScreenTest() : XDesktopTest(XScreen::Xorg(2)) {}

    void SetUp() override {
        const GSettingsDesktop& desktop = GetParam();
        for (const auto& program : desktop.programs) {
            if (!ProgramExists(program.front())) {
                GTEST_SKIP() << program.front() << " is not installed (scripts/setup.sh desktops)";
            }
        }
        if (!fs::exists("/usr/share/dbus-1/services/ca.desrt.dconf.service")) {
            GTEST_SKIP() << "dconf is not installed (scripts/setup.sh desktops)";
        }
        SkipWithoutServer();
        if (IsSkipped()) return;
        OpenSession(desktop.currentDesktop);
        auto& variables = sandbox.environment.variables;
        variables["GSETTINGS_BACKEND"] = "dconf";
        variables["XDG_SESSION_TYPE"] = "x11";
        variables["XDG_DATA_DIRS"] = "/usr/share";
        variables["XDG_DATA_HOME"] = (sandbox.home() / "data").string();
        variables.erase("GSETTINGS_SCHEMA_DIR");
        variables["LIBGL_ALWAYS_SOFTWARE"] = "1";
        variables["NO_AT_BRIDGE"] = "1";  // no accessibility bus to start and end
        ASSERT_TRUE(session->StartBus()) << "the private bus did not start";
        wallpaper = std::make_unique<SessionWallpaper>(sandbox.environment, folder.path());
        // A first picture, in the settings before the desktop starts, tells when it draws. It is
        // the user's own from an earlier session: Zorim sets none while nothing would show it.
        const std::string first = SolidBitmap("first.bmp", 0x808080);
        gchar* uri = g_filename_to_uri(first.c_str(), nullptr, nullptr);
        const std::vector<std::string> store = {"gsettings", "set", desktop.schema, "picture-uri",
                                                uri};
        g_free(uri);
        ASSERT_TRUE(RunToEnd(store, sandbox.environment)) << "gsettings did not store a picture";
        if (desktop.needsSessionManager) {
            ASSERT_EQ(session->Start({ZORIM_SESSION_MANAGER_STAND_IN}).ReadLine(), "ready")
                << "the stand-in session manager did not start";
        }
        for (const auto& program : desktop.programs) session->Start(program);
        ExpectEveryCentreBecomes([this] { return Centres(); }, 0x808080, std::chrono::seconds(60));
        ASSERT_FALSE(HasFailure()) << GetParam().name << " drew no picture";
        if (desktop.started) {
            const std::string address = variables["DBUS_SESSION_BUS_ADDRESS"];
            ASSERT_TRUE(
                Eventually([&] { return desktop.started(address); }, std::chrono::seconds(60)))
                << desktop.name << " did not finish starting";
        }
    }

    std::unique_ptr<SessionWallpaper> wallpaper;
};

// On each monitor, not only the first.
TEST_P(GSettingsDesktopScreenTest, EachBitmapIsShownOnEveryMonitorAndReadBack) {
    ExpectEachBitmapShown(
        *wallpaper,
        [this] { return std::make_unique<SessionWallpaper>(sandbox.environment, folder.path()); },
        folder.path(), OnScreen());
}

// The program copied alone into a folder of its own, its caption file beside it, sets this
// desktop's wallpaper as the installed one does: every backend is inside the one file.
TEST_P(GSettingsDesktopScreenTest, TheProgramCopiedAloneChangesTheWallpaper) {
    ExpectTheCopiedProgramChangesTheWallpaper(sandbox.environment, folder.path(), OnScreen());
}

INSTANTIATE_TEST_SUITE_P(Desktops, GSettingsDesktopScreenTest, ::testing::ValuesIn(kDesktops),
                         [](const auto& desktop) { return std::string(desktop.param.name); });

}  // namespace
}  // namespace zorim::test

#include "platform/linux/desktops/wallpaper_xfce.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>

#include "support/awkward_names.h"
#include "support/child_process.h"
#include "support/desktop_session.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using platform::XfceWallpaper;

// The name xfdesktop owns on the session bus.
constexpr const char* kXfdesktop = "org.xfce.xfdesktop";
// The property xfdesktop reads for the only monitor of an Xvfb, which RandR names "screen", on
// the first workspace.
constexpr const char* kReadByXfdesktop = "/backdrop/screen0/monitorscreen/workspace0/last-image";

// The real settings daemon of XFCE, started by a private session bus of the test's own, on an X
// server that names the monitors. The settings are what these tests look at: the test stands in
// for xfdesktop, which shows them, by owning its name on the bus; the real xfdesktop is tested on
// screen.
class XfceWallpaperTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ProgramExists("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is missing";
        if (!fs::exists("/usr/share/dbus-1/services/org.xfce.Xfconf.service")) {
            GTEST_SKIP() << "xfconf is not installed (scripts/setup.sh test)";
        }
        if (server.display().empty()) GTEST_SKIP() << server.problem();
        sandbox.environment.variables["DISPLAY"] = server.display();
        // PNG copies unless a test says that the image loader reads BMP.
        sandbox.environment.variables["ZORIM_IMAGE_LOADER_READS_BMP"] = "0";
        // The settings daemon is started by the bus, not by us: as a subreaper this process
        // inherits it if the bus ends first, and can then wait for it.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        bus = std::make_unique<ChildProcess>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=3"},
            sandbox.environment);
        const std::optional<std::string> address = bus->ReadLine();
        ASSERT_TRUE(address.has_value()) << "the private bus did not start";
        sandbox.environment.variables["DBUS_SESSION_BUS_ADDRESS"] = *address;
        connection = g_dbus_connection_new_for_address_sync(
            address->c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        ASSERT_NE(connection, nullptr);
        ASSERT_EQ(Bus("RequestName", g_variant_new("(su)", kXfdesktop, 4u /* do not queue */)), 1u);
        bitmap = (folder.path() / "sea.bmp").string();
        WriteBitmap(bitmap);
    }

    void TearDown() override {
        pid_t daemon = 0;
        if (connection != nullptr) {
            // The bus started the settings daemon; it is ended here by its PID like the bus.
            GVariant* reply = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetConnectionUnixProcessID", g_variant_new("(s)", "org.xfce.Xfconf"),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (reply != nullptr) {
                guint32 pid = 0;
                g_variant_get(reply, "(u)", &pid);
                g_variant_unref(reply);
                daemon = static_cast<pid_t>(pid);
                if (daemon == ::getpid()) daemon = 0;  // the test itself played the daemon
                if (daemon > 0) ::kill(daemon, SIGTERM);
            }
            g_object_unref(connection);
        }
        bus.reset();
        // Reaps the daemon when the bus ended before it did; it is no child of ours otherwise.
        if (daemon > 0) ::waitpid(daemon, nullptr, 0);
    }

    // The bus's answer to a call of its own that gives a number; 0 when it refused it.
    guint32 Bus(const char* method, GVariant* arguments) {
        GVariant* reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            method, arguments, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            nullptr);
        guint32 answer = 0;
        if (reply != nullptr) g_variant_get(reply, "(u)", &answer);
        if (reply != nullptr) g_variant_unref(reply);
        return answer;
    }
    GVariant* Xfconf(const char* method, GVariant* arguments) {
        return g_dbus_connection_call_sync(connection, "org.xfce.Xfconf", "/org/xfce/Xfconf",
                                           "org.xfce.Xfconf", method, arguments, nullptr,
                                           G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    }
    void Store(const std::string& property, GVariant* value) {
        GVariant* reply =
            Xfconf("SetProperty", g_variant_new("(ssv)", "xfce4-desktop", property.c_str(), value));
        ASSERT_NE(reply, nullptr);
        g_variant_unref(reply);
    }
    // Every property under /backdrop, printed as GVariant text.
    std::map<std::string, std::string> Backdrop() {
        std::map<std::string, std::string> properties;
        GVariant* reply =
            Xfconf("GetAllProperties", g_variant_new("(ss)", "xfce4-desktop", "/backdrop"));
        if (reply == nullptr) return properties;
        GVariantIter* iter = nullptr;
        g_variant_get(reply, "(a{sv})", &iter);
        const gchar* name = nullptr;
        GVariant* value = nullptr;
        while (g_variant_iter_next(iter, "{&sv}", &name, &value)) {
            gchar* text = g_variant_print(value, FALSE);
            properties[name] = text;
            g_free(text);
            g_variant_unref(value);
        }
        g_variant_iter_free(iter);
        g_variant_unref(reply);
        return properties;
    }
    std::string CopyOf(const std::map<std::string, std::string>& properties,
                       const std::string& name) {
        const auto it = properties.find(name);
        if (it == properties.end() || it->second.size() < 2) return "<none>";
        return it->second.substr(1, it->second.size() - 2);
    }

    Sandbox sandbox;
    XServer server{sandbox.environment, 320, 240};
    TempDir folder;
    std::unique_ptr<ChildProcess> bus;
    GDBusConnection* connection = nullptr;
    std::string bitmap;
};

// xfdesktop 4.20 stores no backdrop before the user picks one: the properties it reads are made,
// one per monitor and workspace.
TEST_F(XfceWallpaperTest, WithoutAnyBackdropThoseXfdesktopReadsAreMade) {
    ASSERT_TRUE(RunToEnd({"xprop", "-root", "-f", "_NET_NUMBER_OF_DESKTOPS", "32c", "-set",
                          "_NET_NUMBER_OF_DESKTOPS", "2"},
                         sandbox.environment));
    XfceWallpaper wallpaper(sandbox.environment);
    EXPECT_EQ(wallpaper.Current(), "");  // no picture set
    ASSERT_TRUE(wallpaper.Set(bitmap));

    const auto properties = Backdrop();
    ASSERT_EQ(properties.size(), 2u);
    const std::string copy = CopyOf(properties, kReadByXfdesktop);
    EXPECT_EQ(CopyOf(properties, "/backdrop/screen0/monitorscreen/workspace1/last-image"), copy);
    EXPECT_EQ(fs::path(copy).parent_path(), sandbox.cacheFolder() / "zorim/wallpapers");
    EXPECT_EQ(ReadFile(copy).substr(0, 4), "\x89PNG");
    EXPECT_EQ(wallpaper.Current(), bitmap);
}

TEST_F(XfceWallpaperTest, AnImageLoaderThatReadsBmpGetsTheBitmapItself) {
    sandbox.environment.variables["ZORIM_IMAGE_LOADER_READS_BMP"] = "1";
    XfceWallpaper wallpaper(sandbox.environment);
    ASSERT_TRUE(wallpaper.Set(bitmap));
    EXPECT_EQ(CopyOf(Backdrop(), kReadByXfdesktop), bitmap);
    EXPECT_EQ(wallpaper.Current(), bitmap);
    std::error_code error;
    EXPECT_FALSE(fs::exists(sandbox.cacheFolder() / "zorim/wallpapers", error));

    // A name that is no UTF-8 cannot travel over D-Bus: it goes as a copy.
    const std::string latin1 = (folder.path() / "\xE9t\xE9.bmp").string();
    WriteBitmap(latin1);
    ASSERT_TRUE(wallpaper.Set(latin1));
    const std::string copy = CopyOf(Backdrop(), kReadByXfdesktop);
    EXPECT_EQ(ReadFile(copy).substr(0, 4), "\x89PNG");
    EXPECT_EQ(wallpaper.Current(), latin1);
}

// Every stored last-image is written, those of monitors gone and the one Debian's desktop-base
// brings included, and the one xfdesktop reads besides; nothing else.
TEST_F(XfceWallpaperTest, EveryStoredLastImageAndThoseXfdesktopReadsAreWritten) {
    const std::string prefix = "/backdrop/screen0/";
    Store(prefix + "monitor0/last-image", g_variant_new_string("/old/debian.svg"));
    Store(prefix + "monitorVGA-1/workspace0/last-image", g_variant_new_string("/old/a.png"));
    Store(prefix + "monitorVGA-1/workspace1/last-image", g_variant_new_string("/old/b.png"));
    Store(prefix + "monitorHDMI-1/workspace0/last-image", g_variant_new_string("/old/c.png"));
    Store(prefix + "monitorHDMI-1/workspace0/image-style", g_variant_new_int32(5));

    XfceWallpaper wallpaper(sandbox.environment);
    EXPECT_EQ(wallpaper.Current(), "/old/debian.svg");  // the first of them by name
    ASSERT_TRUE(wallpaper.Set(bitmap));

    const auto properties = Backdrop();
    EXPECT_EQ(properties.size(), 6u);
    const std::string copy = CopyOf(properties, prefix + "monitorHDMI-1/workspace0/last-image");
    EXPECT_EQ(ReadFile(copy).substr(0, 4), "\x89PNG");
    EXPECT_EQ(CopyOf(properties, prefix + "monitorVGA-1/workspace0/last-image"), copy);
    EXPECT_EQ(CopyOf(properties, prefix + "monitorVGA-1/workspace1/last-image"), copy);
    EXPECT_EQ(CopyOf(properties, prefix + "monitor0/last-image"), copy);
    EXPECT_EQ(CopyOf(properties, kReadByXfdesktop), copy);
    EXPECT_EQ(properties.at(prefix + "monitorHDMI-1/workspace0/image-style"), "5");
    EXPECT_EQ(wallpaper.Current(), bitmap);
}

// The properties are kept between sets, yet a monitor or workspace that the desktop adds later
// is written at a later set: the daemon says that it came.
TEST_F(XfceWallpaperTest, APropertyAddedLaterIsWrittenToo) {
    const std::string prefix = "/backdrop/screen0/";
    const std::string first = prefix + "monitorVGA-1/workspace0/last-image";
    const std::string added = prefix + "monitorHDMI-1/workspace0/last-image";
    Store(first, g_variant_new_string("/old/a.png"));
    XfceWallpaper wallpaper(sandbox.environment);
    ASSERT_TRUE(wallpaper.Set(bitmap));
    const std::string copy = CopyOf(Backdrop(), first);

    Store(added, g_variant_new_string("/old/b.png"));
    EXPECT_TRUE(Eventually([&] {
        return wallpaper.Set(bitmap) && CopyOf(Backdrop(), added) == copy;
    })) << "the added property was never written";

    EXPECT_EQ(CopyOf(Backdrop(), first), copy);
}

TEST_F(XfceWallpaperTest, RefusalsLeaveTheBackdropAsItWas) {
    const std::string property = "/backdrop/screen0/monitor0/workspace0/last-image";
    Store(property, g_variant_new_string("/old/a.png"));
    XfceWallpaper wallpaper(sandbox.environment);
    WriteFile(folder.path() / "fake.bmp", "GIF89a");
    for (const char* name : {"missing.bmp", "fake.bmp"}) {
        EXPECT_FALSE(wallpaper.Set((folder.path() / name).string())) << name;
    }
    EXPECT_EQ(CopyOf(Backdrop(), property), "/old/a.png");

    platform::Environment noBus = sandbox.environment;
    noBus.variables["DBUS_SESSION_BUS_ADDRESS"] =
        "unix:path=" + (folder.path() / "no-bus").string();
    XfceWallpaper unreachable(noBus);
    EXPECT_FALSE(unreachable.Set(bitmap));
    EXPECT_EQ(unreachable.Current(), std::nullopt);

    // Without the X server the monitors that xfdesktop reads cannot be named.
    platform::Environment noDisplay = sandbox.environment;
    noDisplay.variables["DISPLAY"] = ":65000";  // no server of that number
    XfceWallpaper unnamed(noDisplay);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(unnamed.Set(bitmap));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot be reached to name the monitors"), std::string::npos) << said;
    EXPECT_EQ(Backdrop().size(), 1u);
    const fs::path copies = sandbox.cacheFolder() / "zorim/wallpapers";
    EXPECT_TRUE(!fs::exists(copies) || fs::is_empty(copies));
}

// The settings daemon takes a backdrop whether or not xfdesktop runs to show it: without
// xfdesktop a set fails with the reason, and the backdrop and the copies stay as they were.
TEST_F(XfceWallpaperTest, WithoutXfdesktopTheSetFailsWithTheReason) {
    const std::string property = "/backdrop/screen0/monitor0/workspace0/last-image";
    Store(property, g_variant_new_string("/old/a.png"));
    ASSERT_EQ(Bus("ReleaseName", g_variant_new("(s)", kXfdesktop)), 1u);
    XfceWallpaper wallpaper(sandbox.environment);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(wallpaper.Set(bitmap));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "zorim: xfce: xfdesktop, which draws the wallpaper, is not running (no owner of "
              "org.xfce.xfdesktop on the session bus): the picture would not be seen\n");
    EXPECT_EQ(CopyOf(Backdrop(), property), "/old/a.png");
    const fs::path copies = sandbox.cacheFolder() / "zorim/wallpapers";
    EXPECT_TRUE(!fs::exists(copies) || fs::is_empty(copies));
}

TEST_F(XfceWallpaperTest, AwkwardNamesComeBackExactlyAndRunNothing) {
    XfceWallpaper wallpaper(sandbox.environment);
    ExpectAwkwardNamesComeBackExactly(wallpaper, wallpaper, folder.path(), sandbox.home());
}

// Drops every call made to it: a settings daemon that hangs.
GDBusMessage* DropCalls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        g_object_unref(message);
        return nullptr;
    }
    return message;
}

TEST_F(XfceWallpaperTest, ADaemonThatNeverAnswersFailsTheSetWithAReason) {
    // The test owns the daemon's name, so the bus starts no real one, and never answers.
    const guint filter = g_dbus_connection_add_filter(connection, DropCalls, nullptr, nullptr);
    GVariant* owned = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.xfce.Xfconf", 4u /* do not queue */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    ASSERT_NE(owned, nullptr);
    g_variant_unref(owned);

    XfceWallpaper wallpaper(sandbox.environment);
    testing::internal::CaptureStderr();
    const bool set = wallpaper.Set(bitmap);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(set);
    EXPECT_NE(said.find("did not answer"), std::string::npos) << said;
    const fs::path copies = sandbox.cacheFolder() / "zorim/wallpapers";
    EXPECT_TRUE(!fs::exists(copies) || fs::is_empty(copies));
    g_dbus_connection_remove_filter(connection, filter);
}

}  // namespace
}  // namespace zorim::test

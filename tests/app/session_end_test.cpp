// The end of a session (log-out, a closed terminal, Ctrl+C, the display gone) closes the real
// program as its close box does: the settings are written once and nothing is lost, and the
// program ends within one deadline whatever the desktop does, without waiting on a person.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>

#include <cstring>
#include <fstream>
#include <thread>

#include "platform/posix/profile_file.h"
#include "support/child_process.h"
#include "support/desktop_session.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;

// Seconds since `start`, for what a user waits for at the end of a session.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Drops every call made to the connection: a desktop that hangs.
GDBusMessage* DropCalls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        g_object_unref(message);
        return nullptr;
    }
    return message;
}

// A private session bus on which the test owns a desktop's name and never answers a call made
// to it, so that the bus starts no real service for the name either.
class SilentDesktopBus {
public:
    SilentDesktopBus(platform::Environment& environment, const char* name)
        : m_bus({"dbus-daemon", "--session", "--nofork", "--print-address=3"}, environment) {
        const std::optional<std::string> address = m_bus.ReadLine();
        if (!address) return;
        environment.variables["DBUS_SESSION_BUS_ADDRESS"] = *address;
        m_connection = g_dbus_connection_new_for_address_sync(
            address->c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (m_connection == nullptr) return;
        g_dbus_connection_add_filter(m_connection, DropCalls, nullptr, nullptr);
        GVariant* owned = g_dbus_connection_call_sync(
            m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", name, 4u /* do not queue */),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (owned == nullptr) return;
        guint32 reply = 0;
        g_variant_get(owned, "(u)", &reply);
        g_variant_unref(owned);
        m_owned = reply == 1;  // the primary owner
    }
    ~SilentDesktopBus() {
        if (m_connection != nullptr) {
            g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
            g_object_unref(m_connection);
        }
    }
    SilentDesktopBus(const SilentDesktopBus&) = delete;
    SilentDesktopBus& operator=(const SilentDesktopBus&) = delete;

    bool owned() const { return m_owned; }

private:
    ChildProcess m_bus;
    GDBusConnection* m_connection = nullptr;
    bool m_owned = false;
};

class SessionEndTest : public ::testing::Test {
protected:
    // The program as a user starts it, drawn offscreen, on the built-in desktop unless the
    // environment names another.
    std::unique_ptr<ChildProcess> Start(Sandbox& home, const std::filesystem::path& errorsTo = {}) {
        platform::Environment environment = home.environment;
        if (environment.Get("QT_QPA_PLATFORM").empty()) {
            environment.variables["QT_QPA_PLATFORM"] = "offscreen";
            environment.variables.erase("DISPLAY");
        }
        environment.variables.erase("WAYLAND_DISPLAY");
        if (home.environment.Get("XDG_CURRENT_DESKTOP").empty()) {
            environment.variables.erase("XDG_CURRENT_DESKTOP");
        }
        auto program = std::make_unique<ChildProcess>(std::vector<std::string>{ZORIM_PROGRAM},
                                                      environment, errorsTo);
        EXPECT_TRUE(program->started());
        EXPECT_TRUE(CatchesSignals(program->pid()));
        return program;
    }
    std::string Stored(Sandbox& home, const char* key) {
        return platform::ProfileFile(home.settingsFile()).Read("Settings", key).value_or("<none>");
    }
};

TEST_F(SessionEndTest, EachSignalClosesTheWindowAndWritesTheSettings) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        Sandbox home;
        WriteFile(home.settingsFile(), "[Settings]\nChangingInterval=7\n");
        auto program = Start(home);
        ::kill(program->pid(), signal);
        EXPECT_EQ(program->WaitFor(20s), 0);
        EXPECT_EQ(Stored(home, "ChangingInterval"), "7");
        EXPECT_EQ(Stored(home, "RandomChange"), "-1");  // written only by the close
        EXPECT_EQ(Stored(home, "LastBitmap"), "0");
    }
}

TEST_F(SessionEndTest, ASignalWhileAMessageBoxIsOpenStillWritesTheSettings) {
    Sandbox home;
    TempDir empty;  // a change at start finds no bitmap here and says so in a message box
    WriteFile(home.settingsFile(),
              "[Settings]\nChangeOnLoad=-1\nBitmapPath=" + empty.folder() + "\n");
    auto program = Start(home);
    std::this_thread::sleep_for(300ms);  // the box opens meanwhile; the outcome is the same
    ::kill(program->pid(), SIGTERM);
    EXPECT_EQ(program->WaitFor(20s), 0);
    EXPECT_EQ(Stored(home, "ChangingInterval"), "60");
    EXPECT_EQ(Stored(home, "ChangeOnLoad"), "-1");
}

// A log-out with a full disk: the reason goes to standard error, and nobody has to answer a box.
TEST_F(SessionEndTest, ASaveThatFailsAtTheSessionsEndOpensNoBox) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    Sandbox home;
    std::filesystem::create_directories(home.configFolder());
    ASSERT_EQ(::mount("tmpfs", home.configFolder().c_str(), "tmpfs", 0, "size=64k"), 0)
        << std::strerror(errno);
    WriteFile(home.settingsFile(), "[Settings]\nChangingInterval=7\n");
    {
        // Fill the disk to its last byte.
        std::ofstream filler(home.configFolder() / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    auto program = Start(home);
    const Clock::time_point signalled = Clock::now();
    ::kill(program->pid(), SIGTERM);
    const std::optional<int> status = program->WaitFor(std::chrono::seconds(10));
    const double seconds = SecondsSince(signalled);
    ::umount2(home.configFolder().c_str(), MNT_DETACH);
    EXPECT_EQ(status, 0);
    EXPECT_LT(seconds, 1.0);
}

// A log-out on a disk that fails to flush the settings folder after the new file took the old
// one's place: the save has failed and standard error says why, naming the step; the new file
// stays, as nothing is gained by undoing a rename that may not last either. The error is the
// system's own, from fsync, made to fail by a library loaded into the program.
TEST_F(SessionEndTest, AFolderThatCannotBeFlushedFailsTheSaveOnStandardError) {
    Sandbox home;
    const std::string old = "[Settings]\nBitmapPath=" + home.home().string() +
                            "/\nChangeOnLoad=0\nChangingInterval=7\nLastBitmap=0\n";
    WriteFile(home.settingsFile(), old);
    home.environment.variables["LD_PRELOAD"] = ZORIM_FAILING_FOLDER_SYNC;
    home.environment.variables["ZORIM_TEST_FAILING_FOLDER"] = home.configFolder().string();
    // Under AddressSanitizer the library comes before its runtime, which is harmless here.
    std::string& asan = home.environment.variables["ASAN_OPTIONS"];
    asan += (asan.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
    TempDir output;
    const std::filesystem::path errors = output.path() / "stderr";

    auto program = Start(home, errors);
    ::kill(program->pid(), SIGTERM);
    EXPECT_EQ(program->WaitFor(20s), 0);
    EXPECT_EQ(ReadFile(home.settingsFile()), old + "RandomChange=-1\n");
    const std::string said = ReadFile(errors);
    EXPECT_NE(said.find("zorim: could not save " + home.settingsFile().string() +
                        ": flushing its folder to disk failed (Input/output error), so the new "
                        "file may not survive a power cut\n"),
              std::string::npos)
        << said;
}

// Qt ends the program when the X server goes away; the settings are written first, once.
TEST_F(SessionEndTest, TheDisplayGoingAwayWritesTheSettings) {
    Sandbox home;
    XServer server(home.environment, 320, 240);
    if (server.display().empty()) GTEST_SKIP() << "Xvfb is missing (scripts/setup.sh test)";
    home.environment.variables["DISPLAY"] = server.display();
    home.environment.variables["QT_QPA_PLATFORM"] = "xcb";
    WriteFile(home.settingsFile(), "[Settings]\nChangingInterval=7\n");
    auto program = Start(home);
    ::kill(server.pid(), SIGKILL);
    EXPECT_TRUE(program->WaitFor(std::chrono::seconds(10)).has_value());
    EXPECT_EQ(Stored(home, "ChangingInterval"), "7");
    EXPECT_EQ(Stored(home, "RandomChange"), "-1");  // written only by the close
}

// A desktop that never answers holds the program's end up no longer than one deadline, whatever
// it has been asked: at start its wallpaper is read, set again and, with "Change on load", a
// bitmap set. GNOME's settings go through dconf's writer, which has a time-out of its own.
TEST_F(SessionEndTest, ADesktopThatNeverAnswersHoldsTheEndUpOneDeadlineAtMost) {
    if (!ProgramExists("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is missing";
    struct Case {
        const char* desktop;
        const char* busName;
        // The name of the program that draws what the settings say, which Zorim looks for first:
        // a stand-in owns it, so that the settings are asked. None where the settings draw.
        const char* drawer;
    };
    const Case cases[] = {
        {"KDE", "org.kde.plasmashell", nullptr},
        {"XFCE", "org.xfce.Xfconf", "org.xfce.xfdesktop"},
        {"LXQt", "org.pcmanfm.PCManFM", nullptr},
        {"GNOME", "ca.desrt.dconf", "org.gnome.Shell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        Sandbox home;
        TempDir bitmaps;
        TempDir runtime;
        WriteBitmap(bitmaps.path() / "a.bmp");
        home.environment.variables["XDG_CURRENT_DESKTOP"] = c.desktop;
        home.environment.variables["XDG_RUNTIME_DIR"] = runtime.path().string();
        home.environment.variables["GSETTINGS_BACKEND"] = "dconf";
        SilentDesktopBus bus(home.environment, c.busName);
        ASSERT_TRUE(bus.owned());
        BusClient drawer(home.environment);
        if (c.drawer != nullptr) {
            ASSERT_TRUE(drawer.Own(c.drawer));
        }
        WriteFile(home.settingsFile(),
                  "[Settings]\nChangingInterval=7\nChangeOnLoad=-1\nBitmapPath=" +
                      bitmaps.folder() + "\n");
        auto program = Start(home);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const Clock::time_point signalled = Clock::now();
        ::kill(program->pid(), SIGTERM);
        const std::optional<int> status = program->WaitFor(std::chrono::seconds(30));
        const double seconds = SecondsSince(signalled);
        EXPECT_EQ(status, 0);
        EXPECT_LE(seconds, 6.0);
        EXPECT_EQ(Stored(home, "ChangingInterval"), "7");
        EXPECT_EQ(Stored(home, "RandomChange"), "-1");  // written only by the close
    }
}

}  // namespace
}  // namespace zorim::test

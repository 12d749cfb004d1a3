/*
 * Builds and tears down a test's private desktop session. DesktopSession tags everything it starts
 * with a random marker in the environment, runs a private bus, and at the end kills every process
 * whose /proc environ still holds that marker. BusClient talks to that bus directly. Free helpers
 * poll the screen until a colour appears, read centre pixels from Qt-readable images or xwd dumps,
 * and write tiny solid bitmaps. XDesktopTest ties these together: it points the sandbox
 * environment at its X server, opens a session, starts MATE's or XFCE's desktop programs, and
 * reads each monitor's centre colour.
 */
#include "desktop_session.h"

#include <gio/gio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/linux/x11/x11_screen.h"
#include "support/awkward_names.h"

namespace zorim::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarkerName = "ZORIM_TEST_SESSION";

// The PIDs of the processes whose environment holds the entry exactly.
std::vector<pid_t> ProcessesWith(const std::string& entry) {
    // A /proc that cannot be listed yields no PIDs rather than an exception. An environ that
    // cannot be opened, as for another user's process, yields no lines and is skipped.
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        // Only all-digit entries under /proc are processes; entries such as "self" or "sys" are
        // not.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        // The test process itself is never signalled, even if it carries the marker.
        if (pid == ::getpid()) continue;
        std::ifstream in(process.path() / "environ", std::ios::binary);
        std::string variable;
        // environ holds NUL-separated NAME=value entries, and the whole entry must match exactly.
        while (std::getline(in, variable, '\0')) {
            if (variable == entry) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

}  // namespace

DesktopSession::DesktopSession(platform::Environment& environment) : m_environment(environment) {
    // Helpers whose parent ended are handed to this process, which can then reap them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The PID plus a random number keeps two sessions, even in one process, from ending each
    // other's helpers.
    std::random_device random;
    m_marker = std::to_string(::getpid()) + "-" + std::to_string(random());
    m_environment.variables[kMarkerName] = m_marker;
    // The runtime folder is made private to its owner, 0700, as XDG runtime folders are required
    // to be.
    m_environment.variables["XDG_RUNTIME_DIR"] = m_runtime.path().string();
    ::chmod(m_runtime.path().c_str(), 0700);
}

DesktopSession::~DesktopSession() {
    // The session's own programs first, then everything they and the bus started.
    while (!m_children.empty()) m_children.pop_back();
    EndMarkedProcesses();
}

bool DesktopSession::StartBus() {
    // The daemon prints its address on descriptor 3, and the first line read from it is the
    // address. With no line or an empty one the environment is not changed, so later programs
    // never see a bus that does not exist.
    ChildProcess& bus = Start({"dbus-daemon", "--session", "--nofork", "--print-address=3"});
    const std::optional<std::string> address = bus.ReadLine();
    if (!address || address->empty()) return false;
    m_environment.variables["DBUS_SESSION_BUS_ADDRESS"] = *address;
    return true;
}

// The vector owns each ChildProcess through unique_ptr, so the returned reference stays valid when
// the vector later grows.
ChildProcess& DesktopSession::Start(const std::vector<std::string>& argv) {
    m_children.push_back(std::make_unique<ChildProcess>(argv, m_environment));
    return *m_children.back();
}

void DesktopSession::End(ChildProcess& process) {
    // Erasing destroys the matching ChildProcess. A process the session did not start matches
    // nothing, and the call then has no effect.
    std::erase_if(m_children, [&](const auto& child) { return child.get() == &process; });
}

void DesktopSession::EndMarkedProcesses() {
    const std::string entry = std::string(kMarkerName) + "=" + m_marker;
    // Every marked process gets SIGTERM first. The loop then polls every 20 ms. Once 3 seconds
    // have passed, each survivor is sent SIGKILL on every later pass until none is left.
    std::vector<pid_t> left = ProcessesWith(entry);
    for (const pid_t pid : left) ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!left.empty()) {
        // Reaps those that were handed to this process; others' parents reap their own.
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        std::vector<pid_t> still;
        for (const pid_t pid : left) {
            // kill with signal 0 only tests whether the PID still exists.
            if (::kill(pid, 0) == 0) {
                std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
                std::string text;
                std::getline(status, text);
                // The state letter is the second character after the last ')'. Searching from the
                // end copes with a command name that itself holds ')'. For "42 (a) b) Z 1", close
                // is at index 8, and text[10] is 'Z'.
                const std::size_t close = text.rfind(')');
                // A zombie that is no child of ours is gone for this purpose.
                if (close != std::string::npos && text.size() > close + 2 && text[close + 2] == 'Z')
                    continue;
                still.push_back(pid);
            }
        }
        left = still;
        if (left.empty()) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            for (const pid_t pid : left) ::kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A final sweep reaps anything that died between the last check and the break.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

BusClient::BusClient(const platform::Environment& environment) {
    const std::string address = environment.Get("DBUS_SESSION_BUS_ADDRESS");
    // With no bus address the client stays unconnected: connected() is false, and Own and Owned
    // return false.
    if (address.empty()) return;
    // The flags make GIO authenticate as a client and register with the bus, so the connection
    // gets a unique name and can call the bus's own methods.
    m_connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    // The bus may end before the connection: the test goes on all the same.
    if (m_connection != nullptr) g_dbus_connection_set_exit_on_close(m_connection, FALSE);
}

BusClient::~BusClient() {
    if (m_connection != nullptr) g_object_unref(m_connection);
}

bool BusClient::Own(const std::string& name) {
    if (m_connection == nullptr) return false;
    // Each call blocks for at most 5000 ms. Without a reply it counts as not owned.
    GVariant* reply = g_dbus_connection_call_sync(
        m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", name.c_str(), 4u /* do not queue */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply == nullptr) return false;
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    // Any other answer returns false. That includes the name being taken by someone else, and also
    // the answer sent when this connection already owns it.
    return answer == 1;  // the primary owner now
}

bool BusClient::Owned(const std::string& name) {
    if (m_connection == nullptr) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply == nullptr) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

bool RunToEnd(const std::vector<std::string>& argv, const platform::Environment& environment) {
    ChildProcess process(argv, environment);
    if (!process.started()) return false;
    // A program that fails to start or fails to exit within 30 s counts the same as a non-zero
    // exit.
    return process.WaitFor(std::chrono::seconds(30)) == 0;
}

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is checked before any sleep, so it runs at least once even with a zero limit.
    // A condition that holds at once returns true without waiting. Each later try comes 50 ms
    // after the one before.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::optional<std::uint32_t> CentreOfImage(const fs::path& file) {
    const QImage image(QString::fromStdString(file.string()));
    if (image.isNull()) return std::nullopt;
    // QImage::pixel gives 0xAARRGGBB, and the mask drops the alpha. On a 320 x 240 image it reads
    // the pixel at (160, 120).
    return image.pixel(image.width() / 2, image.height() / 2) & 0xffffffu;
}

std::optional<std::vector<std::uint32_t>> MonitorCentresOfImage(const fs::path& file,
                                                                int monitors) {
    const QImage image(QString::fromStdString(file.string()));
    if (image.isNull()) return std::nullopt;
    std::vector<std::uint32_t> centres;
    // Monitors are taken as equal slices of the width. For a 640-wide image and 2 monitors, the
    // slices are 320 wide and the columns read are 160 and 480, both on row height / 2.
    const int width = image.width() / monitors;
    for (int monitor = 0; monitor < monitors; ++monitor) {
        centres.push_back(image.pixel(monitor * width + width / 2, image.height() / 2) & 0xffffffu);
    }
    return centres;
}

std::optional<std::vector<std::uint32_t>> MonitorCentresOfImage(const fs::path& file, int monitors,
                                                                int monitorWidth) {
    // An unreadable file has width 0 here, so it also returns nothing, unless monitors times
    // monitorWidth is 0.
    if (QImage(QString::fromStdString(file.string())).width() != monitors * monitorWidth) {
        return std::nullopt;
    }
    return MonitorCentresOfImage(file, monitors);
}

std::optional<std::vector<std::uint32_t>> MonitorCentresOfXwd(const fs::path& file, int monitors) {
    // The header is big-endian 32-bit fields; the pixels are 0xRRGGBB in the byte order the
    // header gives, in 3 or 4 bytes each as it says.
    const std::string dump = ReadFile(file);
    // Field n is the big-endian 32-bit word at byte 4n. The pixels start after the header, whose
    // size is field 0, and after field 19 colour entries of 12 bytes each.
    const auto field = [&dump](std::size_t index) {
        std::uint32_t value = 0;
        for (std::size_t byte = 0; byte < 4; ++byte) {
            value = (value << 8) | static_cast<unsigned char>(dump[index * 4 + byte]);
        }
        return value;
    };
    // 100 bytes covers every header field read below.
    if (dump.size() < 100) return std::nullopt;
    const std::uint32_t width = field(4);
    const std::uint32_t height = field(5);
    const bool littleEndian = field(7) == 0;
    const std::size_t start = field(0) + std::size_t{field(19)} * 12;  // header, colours
    const std::size_t rowSize = field(12);
    const std::size_t pixelSize = field(11) / 8;
    // The check needs the whole dump up to the end of the last row, not just the centre row, so a
    // short file yields nothing.
    if ((pixelSize != 3 && pixelSize != 4) || dump.size() < start + rowSize * height) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> centres;
    const std::uint32_t monitorWidth = width / static_cast<std::uint32_t>(monitors);
    for (int monitor = 0; monitor < monitors; ++monitor) {
        // This uses the same slicing as MonitorCentresOfImage. With a width of 640 and 2 monitors,
        // monitor 1 is read at x = 480, which is at + 1920 bytes into the row when pixels are 4
        // bytes.
        const std::size_t x = static_cast<std::size_t>(monitor) * monitorWidth + monitorWidth / 2;
        const std::size_t at = start + rowSize * (height / 2) + x * pixelSize;
        std::uint32_t pixel = 0;
        for (std::size_t byte = 0; byte < pixelSize; ++byte) {
            // Little-endian pixels are read from their last byte backwards. The bytes 60 40 20 00
            // in 4-byte little-endian order give 0x00204060.
            pixel = (pixel << 8) | static_cast<unsigned char>(
                                       dump[at + (littleEndian ? pixelSize - 1 - byte : byte)]);
        }
        centres.push_back(pixel & 0xffffffu);
    }
    return centres;
}

std::optional<std::uint32_t> CentreOfScreenshot(const std::vector<std::string>& argv,
                                                const platform::Environment& environment) {
    const std::string file = argv.back();
    std::error_code error;
    // The old file is removed first, so a tool that exits with 0 but writes nothing is not
    // credited with a stale screenshot.
    fs::remove(file, error);
    if (!RunToEnd(argv, environment)) return std::nullopt;
    return CentreOfImage(file);
}

void WriteSolidBitmap(const fs::path& path, std::uint32_t colour) {
    const int side = 4;
    // A row of 4 pixels is 12 bytes, already a multiple of four.
    const int rowSize = side * 3;  // a multiple of four: no padding
    const int imageSize = rowSize * side;
    std::string bitmap;
    // Values are written little-endian, as the bitmap format needs. The 3 bytes of 0xRRGGBB
    // therefore come out as BB GG RR, which is the format's blue, green, red order.
    const auto put = [&bitmap](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) bitmap += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    bitmap += "BM";
    // The file size is 54 header bytes plus 48 pixel bytes, 102 in all. The pixel data starts at
    // byte 54, after a 40-byte info header.
    put(54 + imageSize, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(side, 4);
    put(side, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(imageSize, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int pixel = 0; pixel < side * side; ++pixel) put(colour, 3);  // blue, green, red
    WriteFile(path, bitmap);
}

void ExpectEachBitmapShown(platform::WallpaperBackend& wallpaper,
                           const std::function<std::unique_ptr<platform::WallpaperBackend>()>& anew,
                           const fs::path& folder, const ScreenCheck& expectOnScreen) {
    const std::string red = (folder / "red.bmp").string();
    const std::string blue = (folder / "blue.bmp").string();
    WriteSolidBitmap(red, kRed);
    WriteSolidBitmap(blue, kBlue);

    ASSERT_TRUE(wallpaper.Set(red)) << wallpaper.Describe();
    expectOnScreen(kRed);
    EXPECT_EQ(wallpaper.Current(), red);
    ASSERT_TRUE(wallpaper.Set(blue));
    expectOnScreen(kBlue);
    // A backend built anew reads blue back through its own means, not through whatever the first
    // backend kept.
    EXPECT_EQ(anew()->Current(), blue);

    // The path stays the same and only the contents change, so green shows only if the desktop
    // reloads the file rather than reusing a cached picture for that path.
    WriteSolidBitmap(blue, kGreen);
    ASSERT_TRUE(wallpaper.Set(blue));
    expectOnScreen(kGreen);
    EXPECT_EQ(wallpaper.Current(), blue);
}

void ExpectAwkwardNamesComeBackAndTheLastShown(platform::WallpaperBackend& wallpaper,
                                               const fs::path& folder, const fs::path& home,
                                               const ScreenCheck& expectOnScreen) {
    ExpectAwkwardNamesComeBackExactly(wallpaper, wallpaper, folder, home);
    const std::string last = (folder / kAwkwardNames.back()).string();
    WriteSolidBitmap(last, kBlue);
    ASSERT_TRUE(wallpaper.Set(last));
    expectOnScreen(kBlue);
}

void ExpectEachAwkwardNameShown(platform::WallpaperBackend& wallpaper, const fs::path& folder,
                                const fs::path& home, const ScreenCheck& expectOnScreen) {
    // Each name adds 0x102030: the first gets 0x306090, the next 0x40a0c0. Because the colour
    // differs each time, a desktop still showing the picture before fails the screen check.
    std::uint32_t colour = 0x204060;
    for (const std::string& name : kAwkwardNames) {
        SCOPED_TRACE(name);
        const std::string path = (folder / name).string();
        colour += 0x102030;
        WriteSolidBitmap(path, colour);
        ASSERT_TRUE(wallpaper.Set(path));
        expectOnScreen(colour);
        EXPECT_EQ(wallpaper.Current(), path);
    }
    // Setting the names must have created no file named "pwned" in the working folder or the home
    // folder.
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(home / "pwned"));
}

bool SessionWallpaper::Set(const std::string& path) {
    // Each call runs the tool in a process of its own with the session's environment, and only its
    // exit status is reported.
    return RunToEnd({ZORIM_SESSION_WALLPAPER_TOOL, "set", path}, m_environment);
}

std::optional<std::string> SessionWallpaper::Current() {
    const fs::path file = m_scratch / "current";
    // The tool writes its answer into a file in the scratch folder, and the file is read back
    // whole.
    if (!RunToEnd({ZORIM_SESSION_WALLPAPER_TOOL, "current", file.string()}, m_environment)) {
        return std::nullopt;
    }
    return ReadFile(file);
}

void XDesktopTest::SkipWithoutServer() {
    if (server.display().empty()) GTEST_SKIP() << server.problem();
}

void XDesktopTest::OpenSession(const char* desktop) {
    // The session keeps a reference to the sandbox's environment. Variables set here and later are
    // therefore seen by every program it starts afterwards. Assigning a new session destroys any
    // earlier one, which ends that session's processes.
    session = std::make_unique<DesktopSession>(sandbox.environment);
    auto& variables = sandbox.environment.variables;
    variables["DISPLAY"] = server.display();
    variables["XDG_CURRENT_DESKTOP"] = desktop;
    // Without WAYLAND_DISPLAY, programs started in the session use the X display.
    variables.erase("WAYLAND_DISPLAY");
}

void XDesktopTest::StartMateDesktop() {
    if (!ProgramExists("caja") || !ProgramExists("dbus-daemon")) {
        // GTEST_SKIP returns only from this function, so the caller must check IsSkipped().
        GTEST_SKIP() << "caja is not installed (scripts/setup.sh desktops)";
    }
    if (!fs::exists("/usr/share/glib-2.0/schemas/org.mate.background.gschema.xml")) {
        GTEST_SKIP() << "MATE's schemas are not installed (scripts/setup.sh desktops)";
    }
    if (server.display().empty()) GTEST_SKIP() << "Xvfb is missing or did not start";
    OpenSession("MATE");
    auto& variables = sandbox.environment.variables;
    // These variables come before StartBus, because the bus is started with the environment as it
    // is then.
    variables["GSETTINGS_BACKEND"] = "keyfile";
    variables["XDG_DATA_DIRS"] = "/usr/share";
    variables["XDG_DATA_HOME"] = (sandbox.home() / "data").string();
    // With no GSETTINGS_SCHEMA_DIR, schemas are found through XDG_DATA_DIRS, here /usr/share.
    variables.erase("GSETTINGS_SCHEMA_DIR");
    variables["NO_AT_BRIDGE"] = "1";  // no accessibility bus to start and end
    ASSERT_TRUE(session->StartBus()) << "the private bus did not start";
    session->Start({"caja", "-n", "--force-desktop"});
    // Zorim sets MATE's wallpaper only where something draws it: here caja's desktop window.
    ASSERT_TRUE(Eventually([this] {
        const auto windows = platform::CoveringDesktopWindows(server.display());
        return windows && std::ranges::any_of(*windows, [](const platform::DesktopWindow& window) {
                   return window.className == "Caja";
               });
    })) << "caja showed no desktop window";
}

namespace {

// An xfconf channel's file, which the settings daemon reads when it starts.
void WriteXfconfChannel(const fs::path& configFolder, const std::string& channel,
                        const std::string& properties) {
    // The file lands at <config>/xfce4/xfconf/xfce-perchannel-xml/<channel>.xml. The properties
    // text is placed inside the channel element as given.
    const fs::path channels = configFolder / "xfce4/xfconf/xfce-perchannel-xml";
    fs::create_directories(channels);
    WriteFile(channels / (channel + ".xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<channel name=\"" + channel +
                  "\" version=\"1.0\">\n" + properties + "</channel>\n");
}

}  // namespace

void XDesktopTest::StartXfceDesktop() {
    if (!ProgramExists("xfdesktop") || !ProgramExists("xfwm4") || !ProgramExists("dbus-daemon")) {
        GTEST_SKIP() << "xfdesktop or xfwm4 is not installed (scripts/setup.sh desktops)";
    }
    if (!fs::exists("/usr/share/dbus-1/services/org.xfce.Xfconf.service")) {
        GTEST_SKIP() << "xfconf is not installed (scripts/setup.sh desktops)";
    }
    // SkipWithoutServer's GTEST_SKIP returns only from that function, hence the IsSkipped check
    // before going on.
    SkipWithoutServer();
    if (IsSkipped()) return;
    OpenSession("XFCE");
    sandbox.environment.variables["NO_AT_BRIDGE"] = "1";  // no accessibility bus to start and end
    ASSERT_TRUE(session->StartBus()) << "the private bus did not start";
    // Both channels are written before xfwm4 and xfdesktop start, because the settings daemon
    // reads them when it starts.
    WriteXfconfChannel(sandbox.configFolder(), "xfce4-desktop",
                       R"(  <property name="desktop-icons" type="empty">
    <property name="style" type="int" value="0"/>
  </property>
)");
    WriteXfconfChannel(sandbox.configFolder(), "xfwm4", R"(  <property name="general" type="empty">
    <property name="workspace_count" type="int" value="1"/>
  </property>
)");
    session->Start({"xfwm4", "--compositor=off"});
    RestartXfdesktop();
}

void XDesktopTest::RestartXfdesktop() {
    // The pointer stays valid until the session ends or ends this ChildProcess.
    xfdesktop = &session->Start({"xfdesktop"});
    ASSERT_TRUE(Eventually(
        [this] {
            const auto centres = Centres();
            // A centre of exactly 0, black, counts as not yet drawn. The wait ends only when every
            // monitor shows something else, or after 30 seconds.
            return centres && std::ranges::find(*centres, 0u) == centres->end();
        },
        std::chrono::seconds(30)))
        << "xfdesktop drew no backdrop on some monitor";
}

std::optional<std::uint32_t> XDesktopTest::Centre() {
    const auto centres = Centres();
    if (!centres) return std::nullopt;
    // This is the leftmost monitor's centre.
    return centres->front();
}

std::optional<std::vector<std::uint32_t>> XDesktopTest::Centres() {
    const std::string file = (folder.path() / "screen.ppm").string();
    std::error_code error;
    // The old screenshot is removed first, so a failed capture is never read as a fresh one.
    fs::remove(file, error);
    if (server.screen().server == XScreen::Server::Xvfb) {
        if (!RunToEnd({"import", "-window", "root", file}, sandbox.environment))
            return std::nullopt;
    } else {
        // import grabs the server while it reads the screen, and Cinnamon's window manager then
        // misses a new root background for good; xwd reads it without a grab.
        // Its dump is read here: a converter run at each look would take the processor from
        // the desktop, which draws with software OpenGL.
        const std::string dump = (folder.path() / "screen.xwd").string();
        if (!RunToEnd({"xwd", "-root", "-silent", "-out", dump}, sandbox.environment)) {
            return std::nullopt;
        }
        return MonitorCentresOfXwd(dump, server.screen().monitors);
    }
    return MonitorCentresOfImage(file, server.screen().monitors);
}

void ExpectCentreBecomes(const std::function<std::optional<std::uint32_t>()>& centre,
                         std::uint32_t colour) {
    // gtest builds the message only on failure. It calls centre() once more, so the colour printed
    // is a new reading, and it prints 0 when none came.
    EXPECT_TRUE(Eventually([&] { return centre() == colour; }))
        << std::hex << "the centre shows " << centre().value_or(0) << ", not " << colour;
}

void ExpectEveryCentreBecomes(
    const std::function<std::optional<std::vector<std::uint32_t>>()>& centres, std::uint32_t colour,
    std::chrono::milliseconds limit) {
    const auto everyOne = [&](const std::optional<std::vector<std::uint32_t>>& seen) {
        return seen && std::all_of(seen->begin(), seen->end(),
                                   [colour](std::uint32_t centre) { return centre == colour; });
    };
    // Only when the limit passes are the centres read again, for the message. A reading that
    // yields nothing prints as an empty list.
    if (Eventually([&] { return everyOne(centres()); }, limit)) return;
    std::ostringstream shown;
    shown << std::hex;
    for (const std::uint32_t centre : centres().value_or(std::vector<std::uint32_t>{})) {
        shown << " " << centre;
    }
    ADD_FAILURE() << std::hex << "the monitors' centres show" << shown.str() << ", not " << colour;
}

void XDesktopTest::ExpectOnScreen(std::uint32_t colour) {
    // This uses the default limit of 15 seconds.
    ExpectEveryCentreBecomes([this] { return Centres(); }, colour);
}

// Writes the bitmap into the test's temporary folder and returns its full path.
std::string XDesktopTest::SolidBitmap(const std::string& name, std::uint32_t colour) {
    const std::string path = (folder.path() / name).string();
    WriteSolidBitmap(path, colour);
    return path;
}

}  // namespace zorim::test

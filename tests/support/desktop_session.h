#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/environment.h"
#include "platform/posix/wallpaper_backend.h"
#include "support/child_process.h"
#include "support/sandbox.h"

// GIO's connection, kept opaque here.
typedef struct _GDBusConnection GDBusConnection;

namespace zorim::test {

// A desktop session of a test's own, on top of a Sandbox: a private runtime folder, a session
// bus, and a marker in the environment of everything started in it. D-Bus starts helpers that
// outlive the program that asked for them; at the end every process that carries the marker is
// ended by its PID and reaped.
class DesktopSession {
public:
    // `environment` is the sandbox's; the session adds its runtime folder and marker to it.
    explicit DesktopSession(platform::Environment& environment);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    const std::filesystem::path& runtimeFolder() const { return m_runtime.path(); }

    // Starts a session bus with the environment as it is now and points the environment at it.
    bool StartBus();
    // Starts a program of the session; it is ended first when the session ends.
    ChildProcess& Start(const std::vector<std::string>& argv);
    // Ends a program the session started, by its PID, before the session ends.
    void End(ChildProcess& process);

private:
    void EndMarkedProcesses();

    platform::Environment& m_environment;
    TempDir m_runtime;
    std::string m_marker;
    std::vector<std::unique_ptr<ChildProcess>> m_children;
};

// The test's own connection to the session bus that an environment names, for what a test does
// on the bus itself: standing in for a desktop program by owning its name, or seeing whether a
// program owns its name.
class BusClient {
public:
    explicit BusClient(const platform::Environment& environment);
    ~BusClient();
    BusClient(const BusClient&) = delete;
    BusClient& operator=(const BusClient&) = delete;

    bool connected() const { return m_connection != nullptr; }
    // Takes the name, as the program it stands for would; false when it is another's.
    bool Own(const std::string& name);
    // Whether a connection owns the name now.
    bool Owned(const std::string& name);

private:
    GDBusConnection* m_connection = nullptr;
};

// Runs a program to its end (at most half a minute) and tells whether it exited with 0.
bool RunToEnd(const std::vector<std::string>& argv, const platform::Environment& environment);

// Calls `condition` until it holds or `limit` passed; for states a desktop reaches on its own time
// (a picture shown after a cross-fade), never for timing.
bool Eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(15));

// The 0xRRGGBB colour at the centre of an image file in any format Qt reads; nothing when the
// file is missing or unreadable.
std::optional<std::uint32_t> CentreOfImage(const std::filesystem::path& file);

// The colours at the centres of `monitors` monitors of one size side by side, left to right, on
// a screenshot of them all; nothing when the file is missing or unreadable.
std::optional<std::vector<std::uint32_t>> MonitorCentresOfImage(const std::filesystem::path& file,
                                                                int monitors);

// The same where each monitor is `monitorWidth` wide; nothing when the screenshot is not that
// many monitors wide, as when fewer came than the test asked for.
std::optional<std::vector<std::uint32_t>> MonitorCentresOfImage(const std::filesystem::path& file,
                                                                int monitors, int monitorWidth);

// The same from a dump of an X screen that xwd wrote.
std::optional<std::vector<std::uint32_t>> MonitorCentresOfXwd(const std::filesystem::path& file,
                                                              int monitors);

// Expects every monitor's centre, as `centres` reads them, to show `colour` before `limit`.
void ExpectEveryCentreBecomes(
    const std::function<std::optional<std::vector<std::uint32_t>>()>& centres, std::uint32_t colour,
    std::chrono::milliseconds limit = std::chrono::seconds(15));

// The 0xRRGGBB colour at the centre of a screenshot taken by `argv` (whose last argument is the
// file it writes, in any format Qt reads); nothing when no screenshot came.
std::optional<std::uint32_t> CentreOfScreenshot(const std::vector<std::string>& argv,
                                                const platform::Environment& environment);

// Expects the colour that `centre` reads from a screen to become `colour` before long: a desktop
// draws in its own time.
void ExpectCentreBecomes(const std::function<std::optional<std::uint32_t>()>& centre,
                         std::uint32_t colour);

// Colours the desktop tests show, as 0xRRGGBB.
inline constexpr std::uint32_t kRed = 0xff0000;
inline constexpr std::uint32_t kBlue = 0x0000ff;
inline constexpr std::uint32_t kGreen = 0x00ff00;

// A 4 x 4, 24-bit Windows bitmap of one colour, given as 0xRRGGBB.
void WriteSolidBitmap(const std::filesystem::path& path, std::uint32_t colour);

// Expects the colour, as 0xRRGGBB, on a desktop's screen before long.
using ScreenCheck = std::function<void(std::uint32_t colour)>;

// The proof every desktop test gives, with bitmaps in `folder`: red, then blue, each on the
// screen and read back (blue also by a backend made anew, as at the next start); then blue's
// file rewritten green under the same name, which a desktop that caches by path must show too.
void ExpectEachBitmapShown(platform::WallpaperBackend& wallpaper,
                           const std::function<std::unique_ptr<platform::WallpaperBackend>()>& anew,
                           const std::filesystem::path& folder, const ScreenCheck& expectOnScreen);

// The awkward names come back exactly and run nothing, and the last of them is shown.
void ExpectAwkwardNamesComeBackAndTheLastShown(platform::WallpaperBackend& wallpaper,
                                               const std::filesystem::path& folder,
                                               const std::filesystem::path& home,
                                               const ScreenCheck& expectOnScreen);

// Every awkward name, each in a colour of its own, is shown and read back before the next is
// set, and none ran anything. For desktops that mishandle a change while they still load the
// picture before, or that take a name they cannot load.
void ExpectEachAwkwardNameShown(platform::WallpaperBackend& wallpaper,
                                const std::filesystem::path& folder,
                                const std::filesystem::path& home,
                                const ScreenCheck& expectOnScreen);

// The backend the program chooses for the session, run in a fresh process of the test's session
// each call (see session_wallpaper_tool.cpp for why not in the test process).
class SessionWallpaper : public platform::WallpaperBackend {
public:
    // `scratch` is a folder for the tool's answers.
    SessionWallpaper(const platform::Environment& environment, std::filesystem::path scratch)
        : m_environment(environment), m_scratch(std::move(scratch)) {}

    std::string Name() const override { return "the session's"; }
    bool Set(const std::string& path) override;
    std::optional<std::string> Current() override;

private:
    platform::Environment m_environment;
    std::filesystem::path m_scratch;
};

// A test of a real desktop that draws on an X server of the test's own, in a desktop session of
// its own: what it shows is read from the centre of each monitor. Xvfb, 320 x 240, unless the
// test's fixture asks for another screen, such as XScreen::Xorg(2) for two monitors.
class XDesktopTest : public ::testing::Test {
protected:
    XDesktopTest() = default;
    explicit XDesktopTest(const XScreen& screen) : server(sandbox.environment, screen) {}

    // Skips the test when the server did not start; the caller returns when IsSkipped().
    void SkipWithoutServer();
    // Points the environment at the X server as the given desktop's session (XDG_CURRENT_DESKTOP)
    // and opens the session; its bus is started separately, as some desktops need more set first.
    void OpenSession(const char* desktop);
    // The colour at the centre of the first monitor, or nothing when no screenshot came.
    std::optional<std::uint32_t> Centre();
    // The colours at the centres of every monitor, left to right.
    std::optional<std::vector<std::uint32_t>> Centres();
    // Expects the colour at the centre of every monitor before long: a desktop draws in its own
    // time.
    void ExpectOnScreen(std::uint32_t colour);
    ScreenCheck OnScreen() {
        return [this](std::uint32_t colour) { ExpectOnScreen(colour); };
    }
    // MATE's desktop, drawn by caja. caja and the program share GSettings' keyfile backend in the
    // sandbox: caja watches that file, so it sees each change as it would see one in dconf, and
    // no settings daemon outlives the test. Returns once caja's desktop window is up. Skips the
    // test where caja is not installed; the caller returns when IsSkipped() or
    // HasFatalFailure().
    void StartMateDesktop();
    // XFCE's desktop, xfdesktop, with its settings daemon started by the session's bus, and
    // xfwm4, without which its window stays unmapped. One workspace and no desktop icons: the
    // icon view starts a file manager, a thumbnailer and volume monitors, and the thumbnails it
    // loads at start-up once corrupted xfdesktop's heap while a backdrop changed. Returns once
    // xfdesktop has drawn a backdrop on every monitor: it crashes when a backdrop changes while
    // it still loads its first one. Skips the test where XFCE is not installed; the caller
    // returns when IsSkipped() or HasFatalFailure().
    void StartXfceDesktop();
    // Starts xfdesktop again after a test ended it, and returns once it has drawn.
    void RestartXfdesktop();
    // A bitmap of one colour in the test's folder, by its full path.
    std::string SolidBitmap(const std::string& name, std::uint32_t colour);

    Sandbox sandbox;
    XServer server{sandbox.environment, XScreen{}};
    std::unique_ptr<DesktopSession> session;
    ChildProcess* xfdesktop = nullptr;  // XFCE's desktop, once started
    TempDir folder;
};

}  // namespace zorim::test

/*
 * Tests the sway wallpaper backend: first its quoting of paths and its reading of sway's replies,
 * then, in a headless sway the fixture starts, what each set actually shows. SetUp runs sway as an
 * unprivileged user in the session's runtime folder, waits for its socket and Wayland display,
 * then makes the backend and a red bitmap. Centres captures every output with grim and reads the
 * pixel at each output's centre, so ExpectOnScreen checks what is really shown. The two-output
 * fixture only changes the output count, which SetUp reads when it starts sway.
 */
#include "platform/linux/wallpaper_sway.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/child_process.h"
#include "support/desktop_session.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using platform::SwayQuote;
using platform::SwayWallpaper;

// sway refuses to run as root: it runs as this user, created by scripts/setup.sh test.
constexpr const char* kUser = "zorim-test";
// The width of each output; they are 240 high.
constexpr int kOutputWidth = 320;

TEST(SwayQuoteTest, KeepsEveryCharacterLiteral) {
    EXPECT_EQ(SwayQuote("/a b/c.bmp"), "\"'/a b/c.bmp'\"");
    // An embedded single quote closes the quoted run, adds an escaped quote, and opens a new run,
    // so the whole path stays one literal word.
    EXPECT_EQ(SwayQuote("it's"), "\"'it'\\''s'\"");
    EXPECT_EQ(SwayQuote("$(x) \"y\" ;z"), "\"'$(x) \"y\" ;z'\"");
}

TEST(SwayCommandSucceededTest, ReadsEveryResult) {
    // Every entry of the reply array must report success: one failure among several, an empty
    // array, or text that is not JSON all count as a failed command.
    EXPECT_TRUE(platform::SwayCommandSucceeded(R"([{"success": true}])"));
    EXPECT_FALSE(platform::SwayCommandSucceeded(
        R"([{"success": false, "parse_error": true, "error": "Unknown command"}])"));
    EXPECT_FALSE(platform::SwayCommandSucceeded(R"([{"success": true}, {"success": false}])"));
    EXPECT_FALSE(platform::SwayCommandSucceeded("[]"));
    EXPECT_FALSE(platform::SwayCommandSucceeded("not json"));
}

// A headless sway of the test's own, run as an unprivileged user with a private runtime folder.
class SwayWallpaperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Missing tools or user skip the tests rather than fail them, so machines without the test
        // setup still pass.
        if (!ProgramExists("sway") || !ProgramExists("grim") || !ProgramExists("setpriv")) {
            GTEST_SKIP() << "sway or grim is not installed (scripts/setup.sh test)";
        }
        const passwd* user = ::getpwnam(kUser);
        if (user == nullptr)
            GTEST_SKIP() << "the user " << kUser << " is missing (scripts/setup.sh test)";
        // setpriv can only take on another user's ids when run as root.
        if (::getuid() != 0) GTEST_SKIP() << "starting sway as " << kUser << " needs root";
        session = std::make_unique<DesktopSession>(sandbox.environment);
        // sway runs as the test user, so it needs to own the runtime folder to create its socket
        // and Wayland display there.
        ASSERT_EQ(::chown(session->runtimeFolder().c_str(), user->pw_uid, user->pw_gid), 0);
        // sway's background program reads the pictures as that user.
        for (const fs::path& open : {sandbox.home(), sandbox.cacheFolder(), folder.path()}) {
            ::chmod(open.c_str(), 0755);
        }
        auto& variables = sandbox.environment.variables;
        // Without these, sway and the backend would find the display of the session running the
        // tests.
        variables.erase("DISPLAY");
        variables.erase("WAYLAND_DISPLAY");
        // sway listens on this path, and the backend made below reads the same variable, so both
        // meet at one socket; StartSway waits for it.
        variables["SWAYSOCK"] = (session->runtimeFolder() / "sway.sock").string();
        variables["WLR_BACKENDS"] = "headless";
        variables["WLR_RENDERER"] = "pixman";
        variables["WLR_LIBINPUT_NO_DEVICES"] = "1";
        // Read here, so a subclass must change outputs in its constructor, which runs before
        // SetUp.
        variables["WLR_HEADLESS_OUTPUTS"] = std::to_string(outputs);
        const std::string size = std::to_string(kOutputWidth) + "x240";
        // A black solid background at the start, so any picture the backend shows is told apart
        // from sway's own.
        WriteFile(folder.path() / "config", "xwayland disable\noutput * resolution " + size +
                                                "\noutput * bg #000000 solid_color\n");
        StartSway();
        wallpaper = std::make_unique<SwayWallpaper>(sandbox.environment);
        red = (folder.path() / "red.bmp").string();
        WriteSolidBitmap(red, kRed);
    }
    void TearDown() override {
        // The backend goes first, while the session it talks to is still there.
        wallpaper.reset();
        session.reset();
    }

    void StartSway() {
        const std::string socket = sandbox.environment.Get("SWAYSOCK");
        sway = &session->Start({"setpriv", std::string("--reuid=") + kUser,
                                std::string("--regid=") + kUser, "--clear-groups", "--", "sway",
                                "-c", (folder.path() / "config").string()});
        // Both are needed: the socket for the backend, and the Wayland display for grim in
        // Centres.
        ASSERT_TRUE(Eventually([&] { return fs::exists(socket) && !WaylandDisplay().empty(); }))
            << "sway did not start";
    }
    std::string WaylandDisplay() {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(session->runtimeFolder(), error)) {
            const std::string name = entry.path().filename().string();
            // The lock file beside the socket also starts with "wayland-", so it is skipped by its
            // extension.
            if (name.rfind("wayland-", 0) == 0 && entry.path().extension() != ".lock") return name;
        }
        return "";
    }
    // The centre of each output, left to right: sway lays them out side by side, and grim takes
    // them all.
    std::optional<std::vector<std::uint32_t>> Centres() {
        platform::Environment environment = sandbox.environment;
        environment.variables["WAYLAND_DISPLAY"] = WaylandDisplay();
        const fs::path file = folder.path() / "screen.ppm";
        std::error_code error;
        // A capture left from an earlier call is removed first.
        fs::remove(file, error);
        if (!RunToEnd({"grim", "-t", "ppm", file.string()}, environment)) return std::nullopt;
        return MonitorCentresOfImage(file, outputs, kOutputWidth);
    }
    void ExpectOnScreen(std::uint32_t colour) {
        ExpectEveryCentreBecomes([this] { return Centres(); }, colour);
    }

    Sandbox sandbox;
    TempDir folder;
    std::unique_ptr<DesktopSession> session;
    std::unique_ptr<SwayWallpaper> wallpaper;
    // Points into the session, which owns the process; AConnectionThatBrokeIsOpenedAgain ends it
    // and StartSway replaces it.
    ChildProcess* sway = nullptr;
    std::string red;
    int outputs = 1;
};

TEST_F(SwayWallpaperTest, EachBitmapIsShownAndKeptInTheRecord) {
    ExpectEachBitmapShown(
        *wallpaper, [this] { return std::make_unique<SwayWallpaper>(sandbox.environment); },
        folder.path(), [this](std::uint32_t colour) { ExpectOnScreen(colour); });
}

// "output *" reaches every output, not only the focused one.
class SwayTwoOutputTest : public SwayWallpaperTest {
protected:
    SwayTwoOutputTest() { outputs = 2; }
};

TEST_F(SwayTwoOutputTest, EachBitmapIsShownOnEveryOutput) {
    ExpectEachBitmapShown(
        *wallpaper, [this] { return std::make_unique<SwayWallpaper>(sandbox.environment); },
        folder.path(), [this](std::uint32_t colour) { ExpectOnScreen(colour); });
}

TEST_F(SwayWallpaperTest, RefusalsLeaveTheDesktopAsItWas) {
    // Red is shown first, so each refusal below can be checked against it on screen and in the
    // record.
    ASSERT_TRUE(wallpaper->Set(red));
    // sway itself accepts a missing file and shows nothing.
    WriteFile(folder.path() / "fake.bmp", "GIF89a");
    for (const char* name : {"missing.bmp", "fake.bmp"}) {
        EXPECT_FALSE(wallpaper->Set((folder.path() / name).string())) << name;
    }
    EXPECT_FALSE(wallpaper->Set(""));
    EXPECT_EQ(wallpaper->Current(), red);
    ExpectOnScreen(kRed);
}

TEST_F(SwayWallpaperTest, AConnectionThatBrokeIsOpenedAgain) {
    ASSERT_TRUE(wallpaper->Set(red));
    // Ending sway breaks the backend's connection; the same backend object must then reopen one
    // when sway is back on the same socket path.
    session->End(*sway);
    EXPECT_FALSE(wallpaper->Set(red));  // at once, with the reason on standard error
    StartSway();                        // on the same socket path
    const std::string blue = (folder.path() / "blue.bmp").string();
    WriteSolidBitmap(blue, kBlue);
    ASSERT_TRUE(wallpaper->Set(blue));
    ExpectOnScreen(kBlue);
}

TEST_F(SwayWallpaperTest, AwkwardNamesReachTheDesktopExactlyAndRunNothing) {
    ExpectAwkwardNamesComeBackAndTheLastShown(
        *wallpaper, folder.path(), sandbox.home(),
        [this](std::uint32_t colour) { ExpectOnScreen(colour); });
}

}  // namespace
}  // namespace zorim::test

#include "platform/linux/desktops/wallpaper_swaybg.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/desktops/desktop_choice.h"
#include "support/child_process.h"
#include "support/copied_program.h"
#include "support/desktop_session.h"
#include "support/headless_sway.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using platform::SwaybgWallpaper;
using platform::WallpaperBackend;

std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The swaybg processes still running (no zombie) that were started in this test's session, by
// the test or by Zorim: they all carry the session's marker in their environment.
std::vector<pid_t> SwaybgsOfSession(const platform::Environment& environment) {
    const std::string marker = "ZORIM_TEST_SESSION=" + environment.Get("ZORIM_TEST_SESSION");
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (Slurp(entry.path() / "comm") != "swaybg\n") continue;
        const std::string stat = Slurp(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || stat.substr(close + 2, 1) == "Z") continue;
        const std::string variables = Slurp(entry.path() / "environ");
        if (variables.find('\0' + marker + '\0') == std::string::npos &&
            variables.rfind(marker + '\0', 0) != 0) {
            continue;
        }
        found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

// Field 22 of /proc/PID/stat: when the process started, in clock ticks since boot.
std::string StartTimeOf(pid_t pid) {
    const std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i) fields >> field;
    return field;
}

bool Running(pid_t pid) {
    const std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && stat.substr(close + 2, 1) != "Z";
}

// A headless sway of the test's own, run as an unprivileged user, with no background of its own.
// The program is pointed at it as at a wlroots compositor that sway's IPC cannot reach: no
// SWAYSOCK, and another compositor's name, so that only the layer-shell way can work. Every
// swaybg carries the session's marker and is ended with the session.
class SwaybgWallpaperTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string unavailable =
            HeadlessSway::Unavailable({"sway", "swaybg", "grim", "setpriv"});
        if (!unavailable.empty()) GTEST_SKIP() << unavailable;
        session = std::make_unique<DesktopSession>(sandbox.environment);
        // sway 1.10 starts a swaybg of its own for its default backdrop unless told not to.
        headless = std::make_unique<HeadlessSway>(sandbox.environment, *session, folder.path(),
                                                  outputs, "swaybg_command -\n");
        ASSERT_NE(headless->Start(), nullptr) << "sway did not start";
        auto& variables = sandbox.environment.variables;
        variables.erase("SWAYSOCK");
        variables["WAYLAND_DISPLAY"] = headless->WaylandDisplay();
        variables["XDG_CURRENT_DESKTOP"] = "labwc:wlroots";
        // The socket is there before sway answers on it: a busy machine may take longer to start
        // its outputs than Zorim waits for a compositor's answer, so the choice is asked again.
        ASSERT_TRUE(Eventually([&] {
            wallpaper = platform::ChooseWallpaperBackend(sandbox.environment);
            return wallpaper->Name() == "swaybg";
        })) << wallpaper->Describe();
    }
    void TearDown() override {
        wallpaper.reset();
        session.reset();
    }

    std::unique_ptr<WallpaperBackend> Anew() {
        return platform::ChooseWallpaperBackend(sandbox.environment);
    }
    void ExpectOnScreen(std::uint32_t colour) {
        ExpectEveryCentreBecomes([this] { return headless->Centres(); }, colour);
    }
    ScreenCheck OnScreen() {
        return [this](std::uint32_t colour) { ExpectOnScreen(colour); };
    }
    std::vector<pid_t> Swaybgs() { return SwaybgsOfSession(sandbox.environment); }
    std::string SolidBitmap(const std::string& name, std::uint32_t colour) {
        const std::string path = (folder.path() / name).string();
        WriteSolidBitmap(path, colour);
        return path;
    }

    Sandbox sandbox;
    TempDir folder;
    std::unique_ptr<DesktopSession> session;
    std::unique_ptr<HeadlessSway> headless;
    std::unique_ptr<WallpaperBackend> wallpaper;
    int outputs = 1;
};

TEST_F(SwaybgWallpaperTest, EachBitmapIsShownAndKeptInTheRecord) {
    ExpectEachBitmapShown(
        *wallpaper, [this] { return Anew(); }, folder.path(), OnScreen());
}

// One swaybg draws on every output.
class SwaybgTwoOutputTest : public SwaybgWallpaperTest {
protected:
    SwaybgTwoOutputTest() { outputs = 2; }
};

TEST_F(SwaybgTwoOutputTest, EachBitmapIsShownOnEveryOutput) {
    ExpectEachBitmapShown(
        *wallpaper, [this] { return Anew(); }, folder.path(), OnScreen());
}

TEST_F(SwaybgWallpaperTest, EachChangeEndsTheSwaybgOfTheChangeBefore) {
    ASSERT_TRUE(wallpaper->Set(SolidBitmap("red.bmp", kRed)));
    const std::vector<pid_t> first = Swaybgs();
    ASSERT_EQ(first.size(), 1u);
    // A backend made anew, as at the next start, finds the swaybg of the change before.
    ASSERT_TRUE(Anew()->Set(SolidBitmap("blue.bmp", kBlue)));
    ExpectOnScreen(kBlue);
    EXPECT_TRUE(Eventually([&] { return !Running(first.front()); }));
    const std::vector<pid_t> left = Swaybgs();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left.front(), first.front());

    // The picture is shown only while that swaybg runs: once it is gone (a new session), the
    // same picture must be drawn again.
    const std::string blue = (folder.path() / "blue.bmp").string();
    EXPECT_TRUE(wallpaper->Shows(blue));
    ::kill(left.front(), SIGTERM);
    ASSERT_TRUE(Eventually([&] { return !Running(left.front()); }));
    EXPECT_FALSE(wallpaper->Shows(blue));

    // No wallpaper: Zorim's swaybg goes, and none is left.
    ASSERT_TRUE(wallpaper->Set(SolidBitmap("green.bmp", kGreen)));
    ASSERT_TRUE(wallpaper->Set(""));
    EXPECT_TRUE(Eventually([&] { return Swaybgs().empty(); }));
    EXPECT_EQ(wallpaper->Current(), "");
}

// Only the swaybg Zorim started is ever ended: not one the user started, even where the record
// names its process id, and not a process that took over a recorded process id.
TEST_F(SwaybgWallpaperTest, NoOtherProcessIsEnded) {
    ChildProcess& users =
        session->Start({"swaybg", "-o", "*", "-c", "#00ff00", "-m", "solid_color"});
    ChildProcess& other = session->Start({"sleep", "600"});
    ASSERT_TRUE(Eventually([&] { return Swaybgs().size() == 1; }));
    struct Case {
        const char* what;
        pid_t pid;
        std::string startTime;
    };
    const Case cases[] = {
        {"a swaybg that has the process id since", users.pid(), "1"},
        {"another program with the process id and its start time", other.pid(),
         StartTimeOf(other.pid())},
    };
    platform::BuiltinWallpaper record(sandbox.environment);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(record.Record(
            SolidBitmap("red.bmp", kRed),
            {{"SwaybgPid", std::to_string(c.pid)}, {"SwaybgStartTime", c.startTime}}));
        ASSERT_TRUE(Anew()->Set(SolidBitmap("blue.bmp", kBlue)));
        ASSERT_TRUE(wallpaper->Set(""));  // ends Zorim's own
        ASSERT_TRUE(Eventually([&] { return Swaybgs().size() == 1; }));
        EXPECT_TRUE(Running(users.pid()));
        EXPECT_TRUE(Running(other.pid()));
    }
}

TEST_F(SwaybgWallpaperTest, AwkwardNamesReachSwaybgExactlyAndRunNothing) {
    ExpectAwkwardNamesComeBackAndTheLastShown(*wallpaper, folder.path(), sandbox.home(),
                                              OnScreen());
    // A relative name that looks like an option stays a file name.
    const std::string option = SolidBitmap("-m", kRed);
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    const bool set = wallpaper->Set("-m");
    fs::current_path(before);
    ASSERT_TRUE(set);
    ExpectOnScreen(kRed);
    EXPECT_EQ(wallpaper->Current(), "-m");
}

// True when both paths name one file.
bool SameFile(const fs::path& one, const fs::path& other) {
    struct stat first {};
    struct stat second {};
    return ::stat(one.c_str(), &first) == 0 && ::stat(other.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// swaybg outlives the Zorim that started it, and logs as it goes (an output that comes, the
// compositor that ends): none of it may land in Zorim's standard error, which by then belongs to
// a terminal or a log that has moved on. Zorim is the set from a process of its own, whose
// standard error is a file.
TEST_F(SwaybgWallpaperTest, NothingSwaybgSaysReachesZorimsStandardError) {
    const fs::path errors = folder.path() / "errors";
    ChildProcess zorim({ZORIM_SESSION_WALLPAPER_TOOL, "set", SolidBitmap("red.bmp", kRed)},
                       sandbox.environment, errors);
    ASSERT_EQ(zorim.WaitFor(std::chrono::seconds(30)), 0) << ReadFile(errors);
    ExpectOnScreen(kRed);
    const std::vector<pid_t> swaybgs = Swaybgs();
    ASSERT_EQ(swaybgs.size(), 1u);
    for (const char* descriptor : {"1", "2"}) {
        EXPECT_FALSE(SameFile(
            fs::path("/proc") / std::to_string(swaybgs.front()) / "fd" / descriptor, errors))
            << "swaybg's descriptor " << descriptor << " is Zorim's standard error";
    }
    // A new output, which swaybg logs as it draws on it too.
    platform::Environment sway = sandbox.environment;
    sway.variables["SWAYSOCK"] = (session->runtimeFolder() / "sway.sock").string();
    ASSERT_TRUE(RunToEnd({"swaymsg", "create_output"}, sway));
    const fs::path screen = folder.path() / "two.ppm";
    EXPECT_TRUE(Eventually([&] {
        if (!RunToEnd({"grim", "-t", "ppm", screen.string()}, sandbox.environment)) return false;
        const auto centres = MonitorCentresOfImage(screen, 2, HeadlessSway::kOutputWidth);
        return centres && centres->back() == kRed;
    })) << "swaybg drew nothing on the new output";
    EXPECT_EQ(ReadFile(errors), "");
}

TEST(SwaybgMissingTest, TheChangeFailsAndNamesThePackage) {
    Sandbox sandbox;
    TempDir empty;
    sandbox.environment.variables["PATH"] = empty.path().string();
    SwaybgWallpaper wallpaper(sandbox.environment);
    const std::string red = (empty.path() / "red.bmp").string();
    WriteBitmap(red);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(wallpaper.Set(red));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("install the swaybg package"), std::string::npos) << said;
    EXPECT_EQ(wallpaper.Current(), "");
}

// A Wayland session whose compositor offers no way to draw a wallpaper: the change fails with
// the reason, and the record of an earlier one is still read.
TEST(UnknownWaylandTest, TheChangeFailsWithTheReason) {
    Sandbox sandbox;
    TempDir runtime;
    auto& variables = sandbox.environment.variables;
    variables.erase("SWAYSOCK");
    variables.erase("DISPLAY");
    variables["XDG_RUNTIME_DIR"] = runtime.path().string();
    variables["WAYLAND_DISPLAY"] = "wayland-7";  // no compositor listens there
    variables["XDG_CURRENT_DESKTOP"] = "Hyprland";
    const std::string red = (runtime.path() / "red.bmp").string();
    WriteBitmap(red);
    ASSERT_TRUE(platform::BuiltinWallpaper(sandbox.environment).Record(red));
    const auto wallpaper = platform::ChooseWallpaperBackend(sandbox.environment);
    ASSERT_EQ(wallpaper->Name(), "Wayland");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(wallpaper->Set(red));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no way known to set the wallpaper of this Wayland compositor"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("wayland-7 (Hyprland)"), std::string::npos) << said;
    EXPECT_EQ(wallpaper->Current(), red);
}

// The program copied alone into a folder of its own, its caption file beside it, sets this
// desktop's wallpaper as the installed one does: every backend is inside the one file.
TEST_F(SwaybgWallpaperTest, TheProgramCopiedAloneChangesTheWallpaper) {
    ExpectTheCopiedProgramChangesTheWallpaper(sandbox.environment, folder.path(), OnScreen());
}

}  // namespace
}  // namespace zorim::test

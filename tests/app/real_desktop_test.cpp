/*
 * Runs the whole program in-process on a real X desktop session: on MATE, a wallpaper set by
 * "Change now!" must reach the screen and be found again by a second start; on XFCE, xfdesktop is
 * killed so that a change must fail with a message box and a reason on standard error. Each
 * fixture starts its desktop in SetUp, returns early if that skipped or failed, and otherwise
 * routes message boxes into `messages` for the test to check. TearDown removes that presenter
 * again. Settings are written through ProfileFile before Form_Load reads them.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "app/frmMain.h"
#include "app/message_box.h"
#include "platform/linux/desktops/desktop_choice.h"
#include "platform/posix/profile_file.h"
#include "support/child_process.h"
#include "support/desktop_session.h"
#include "support/fakes.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using app::frmMain;

// The whole program on a real desktop, MATE's, with the desktop the program chooses itself from
// the session: what "Change now!" sets is what the screen shows, and the next start finds it
// and shows its caption.
class RealDesktopTest : public XDesktopTest {
protected:
    void SetUp() override {
        StartMateDesktop();
        // The presenter is installed only once the desktop is up; after a skip or fatal failure,
        // no messages are collected.
        if (IsSkipped() || HasFatalFailure()) return;
        app::SetMessagePresenterForTesting([this](const QString& text) { messages << text; });
    }
    void TearDown() override { app::SetMessagePresenterForTesting(nullptr); }

    // Each window gets a fresh TestSystem whose backend is chosen from the session's environment.
    // Its program folder is the one where the test writes zorim.txt.
    std::unique_ptr<TestSystem> SystemOfTheSession() {
        auto system = std::make_unique<TestSystem>(
            sandbox.environment, platform::ChooseWallpaperBackend(sandbox.environment));
        system->programFolder = (sandbox.home() / "program").string();
        return system;
    }

    QStringList messages;
};

TEST_F(RealDesktopTest, ChangeNowShowsTheBitmapAndTheNextStartShowsItsCaption) {
    // The desktop shows red from elsewhere; the bitmap folder holds one blue bitmap.
    const std::string red = SolidBitmap("red.bmp", kRed);
    // Sets red straight through the system call, not the window, so the screen shows a known
    // colour before the change; a nonzero return is required.
    ASSERT_NE(SystemOfTheSession()->SystemParametersInfoA(
                  platform::SPI_SETDESKWALLPAPER, 0, red,
                  platform::SPIF_UPDATEINIFILE | platform::SPIF_SENDCHANGE),
              0);
    ExpectOnScreen(kRed);
    const fs::path bitmaps = folder.path() / "bitmaps";
    fs::create_directories(bitmaps);
    WriteSolidBitmap(bitmaps / "Deep.bmp", kBlue);
    // The caption entry names "deep.bmp" while the file is Deep.bmp; the expected caption below
    // shows the test expects them to match regardless of case.
    WriteFile(sandbox.home() / "program" / "zorim.txt", "deep.bmp\tDeep water\r\n");
    platform::ProfileFile(sandbox.settingsFile())
        .Write("Settings", "BitmapPath", bitmaps.string() + "/");

    {
        // Each window lives only in its block, so the first is destroyed before the second is
        // built, like two separate starts.
        const auto system = SystemOfTheSession();
        frmMain window(*system);
        window.Form_Load();
        window.show();
        window.findChild<QPushButton*>(QStringLiteral("cmdNow"))->click();
        ExpectOnScreen(kBlue);
        window.close();
    }
    {
        // No click here: the caption and title must come from what the first start stored.
        const auto system = SystemOfTheSession();
        frmMain window(*system);
        window.Form_Load();
        EXPECT_EQ(
            window.findChild<QPlainTextEdit*>(QStringLiteral("txtBitmapCaption"))->toPlainText(),
            QStringLiteral("Deep water (Deep.bmp)."));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Deep water"));
        ExpectOnScreen(kBlue);
        window.close();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral("\n")).toStdString();
}

// The whole program on XFCE, whose desktop can go away under it: xfdesktop crashed or killed
// while the settings daemon goes on taking backdrops that nothing shows. A change then fails as a
// change does, with the reason on standard error, from the window and from the command.
class XfdesktopGoneTest : public XDesktopTest {
protected:
    void SetUp() override {
        StartXfceDesktop();
        if (IsSkipped() || HasFatalFailure()) return;
        app::SetMessagePresenterForTesting([this](const QString& text) { messages << text; });
        const fs::path bitmaps = folder.path() / "bitmaps";
        fs::create_directories(bitmaps);
        WriteSolidBitmap(bitmaps / "Deep.bmp", kBlue);
        platform::ProfileFile(sandbox.settingsFile())
            .Write("Settings", "BitmapPath", bitmaps.string() + "/");
    }
    void TearDown() override { app::SetMessagePresenterForTesting(nullptr); }

    // SIGKILL gives xfdesktop no chance to end cleanly. The wait for its bus name to vanish makes
    // sure the program cannot still find it.
    void KillXfdesktop() {
        ::kill(xfdesktop->pid(), SIGKILL);
        session->End(*xfdesktop);
        BusClient bus(sandbox.environment);
        ASSERT_TRUE(Eventually([&] { return !bus.Owned("org.xfce.xfdesktop"); }));
    }

    QStringList messages;
};

// The reason the program must write on standard error, matched as a substring.
constexpr const char* kNotDrawn =
    "zorim: xfce: xfdesktop, which draws the wallpaper, is not running";

TEST_F(XfdesktopGoneTest, ChangeNowInTheRunningWindowShowsTheBoxAndSaysWhy) {
    TestSystem system(sandbox.environment, platform::ChooseWallpaperBackend(sandbox.environment));
    frmMain window(system);
    window.Form_Load();
    window.show();
    // Loading must not have raised a box while xfdesktop was still running, or the later check
    // would be ambiguous.
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral("\n")).toStdString();
    KillXfdesktop();
    ASSERT_FALSE(HasFatalFailure());

    auto* now = window.findChild<QPushButton*>(QStringLiteral("cmdNow"));
    testing::internal::CaptureStderr();
    now->click();
    // qWaitFor keeps processing this process's events for up to 20 seconds, since the box may
    // appear only after the change has run.
    const bool boxed = QTest::qWaitFor([&] { return !messages.isEmpty(); }, 20'000);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(boxed) << said;
    EXPECT_EQ(
        messages,
        QStringList{QStringLiteral("Changing the wallpaper to Deep.bmp wasn't successfull!")});
    EXPECT_NE(said.find(kNotDrawn), std::string::npos) << said;

    // Back, xfdesktop shows the next change.
    messages.clear();
    // The same button must work again once xfdesktop is back, so a failed change leaves the window
    // usable.
    RestartXfdesktop();
    ASSERT_FALSE(HasFatalFailure());
    now->click();
    ExpectOnScreen(kBlue);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral("\n")).toStdString();
    window.close();
}

TEST_F(XfdesktopGoneTest, TheChangeNowCommandFailsAndSaysWhy) {
    KillXfdesktop();
    ASSERT_FALSE(HasFatalFailure());
    platform::Environment command = sandbox.environment;
    // The command runs without QT_QPA_PLATFORM and must fail with status 1, reporting both the
    // reason and the failed change.
    command.variables.erase("QT_QPA_PLATFORM");
    const std::optional<Finished> run = RunForErrors({ZORIM_PROGRAM, "--change-now"}, command);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->status, 1) << run->errors;
    EXPECT_NE(run->errors.find(kNotDrawn), std::string::npos) << run->errors;
    EXPECT_NE(run->errors.find("zorim: Changing the wallpaper to Deep.bmp wasn't successfull!"),
              std::string::npos)
        << run->errors;
}

}  // namespace
}  // namespace zorim::test

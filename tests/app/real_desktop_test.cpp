#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>

#include "app/frmMain.h"
#include "app/message_box.h"
#include "platform/linux/desktops/desktop_choice.h"
#include "platform/posix/profile_file.h"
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
        if (IsSkipped() || HasFatalFailure()) return;
        app::SetMessagePresenterForTesting([this](const QString& text) { messages << text; });
    }
    void TearDown() override { app::SetMessagePresenterForTesting(nullptr); }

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
    ASSERT_NE(SystemOfTheSession()->SystemParametersInfoA(
                  platform::SPI_SETDESKWALLPAPER, 0, red,
                  platform::SPIF_UPDATEINIFILE | platform::SPIF_SENDCHANGE),
              0);
    ExpectOnScreen(kRed);
    const fs::path bitmaps = folder.path() / "bitmaps";
    fs::create_directories(bitmaps);
    WriteSolidBitmap(bitmaps / "Deep.bmp", kBlue);
    WriteFile(sandbox.home() / "program" / "zorim.txt", "deep.bmp\tDeep water\r\n");
    platform::ProfileFile(sandbox.settingsFile())
        .Write("Settings", "BitmapPath", bitmaps.string() + "/");

    {
        const auto system = SystemOfTheSession();
        frmMain window(*system);
        window.Form_Load();
        window.show();
        window.findChild<QPushButton*>(QStringLiteral("cmdNow"))->click();
        ExpectOnScreen(kBlue);
        window.close();
    }
    {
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

}  // namespace
}  // namespace zorim::test

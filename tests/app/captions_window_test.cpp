#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "app/frmMain.h"
#include "app/message_box.h"
#include "platform/profile_file.h"
#include "support/fakes.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

using app::frmMain;

class CaptionsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::SetMessagePresenterForTesting([this](const QString& text) { messages << text; });
        system.programFolder = (sandbox.home() / "program").string();
    }
    void TearDown() override { app::SetMessagePresenterForTesting(nullptr); }

    Sandbox sandbox;
    TestSystem system{sandbox.environment};
    QStringList messages;
};

// The running window after start-up: the caption of the wallpaper found at start reaches the
// caption box and the title, accents and all.
TEST_F(CaptionsWindowTest, StartUpShowsTheCurrentWallpapersCaption) {
    const std::filesystem::path sea = sandbox.home() / "Pictures" / "Sea.bmp";
    WriteBitmap(sea);
    platform::ProfileFile(sandbox.configFolder() / "zorim-desktop.ini")
        .Write("Desktop", "Wallpaper", sea.string());
    // The wallpaper's line as an old editor wrote it (Windows-1252), long enough to be cut for
    // the title; the line before it in UTF-8.
    const std::string tail = " au bord de la mer" + std::string(100, '.');
    WriteFile(sandbox.home() / "program" / "Zorim.txt",
              "Lake.bmp\tL'\xC3\xA9t\xC3\xA9 au lac\r\nSEA.BMP\t\xC9t\xE9" + tail + "\r\n");

    frmMain window(system);
    window.Form_Load();

    const QString caption = QStringLiteral("Été") + app::ToQString(tail);
    auto* box = window.findChild<QPlainTextEdit*>(QStringLiteral("txtBitmapCaption"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->toPlainText(), caption + QStringLiteral(" (Sea.bmp)."));
    EXPECT_EQ(window.windowTitle(), caption.left(100));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral("\n")).toStdString();
}

}  // namespace
}  // namespace zorim::test

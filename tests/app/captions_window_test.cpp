#include <gtest/gtest.h>

#include <QAccessible>
#include <QPlainTextEdit>
#include <QWindow>

#include "app/frmMain.h"
#include "app/message_box.h"
#include "platform/posix/profile_file.h"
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

// A row without a description gives the empty title. Given an empty title, Qt's window system
// plugins show the program's name in the title bar instead; the title bar must show nothing.
TEST_F(CaptionsWindowTest, EmptyDescriptionLeavesTheTitleBarEmpty) {
    const std::filesystem::path sea = sandbox.home() / "Pictures" / "Sea.bmp";
    WriteBitmap(sea);
    platform::ProfileFile(sandbox.configFolder() / "zorim-desktop.ini")
        .Write("Desktop", "Wallpaper", sea.string());
    WriteFile(sandbox.home() / "program" / "zorim.txt", "Sea.bmp\r\n");

    frmMain window(system);
    window.Form_Load();
    window.show();
    const auto expectEmptyTitle = [&window] {
        EXPECT_EQ(window.windowTitle(), QString());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&window)->text(QAccessible::Name),
                  QString());
        ASSERT_NE(window.windowHandle(), nullptr);
        const QString titleBar = window.windowHandle()->title();
        EXPECT_FALSE(titleBar.isEmpty());  // the plugins would put the program's name there
        EXPECT_TRUE(titleBar.trimmed().isEmpty()) << titleBar.toStdString();
    };
    {
        SCOPED_TRACE("at start, before the window was shown");
        expectEmptyTitle();
    }
    window.SetTitle("Still water");
    EXPECT_EQ(window.windowHandle()->title(), QStringLiteral("Still water"));
    {
        SCOPED_TRACE("while the window is shown");
        window.SetTitle("");
        expectEmptyTitle();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral("\n")).toStdString();
    window.hide();
}

}  // namespace
}  // namespace zorim::test

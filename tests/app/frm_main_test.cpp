/*
 * Checks the main window against its layout, read in twips, and against its design values:
 * colours, fonts and tab order. It also covers start-up and closing with a settings file,
 * program-set check boxes, timer ticks that come while a message box is open, and names shown as
 * plain text. Each test gets its own Sandbox, TestSystem and frmMain from the fixture. Every
 * message box text goes into `messages` through the presenter hook, so a test can check what was
 * said without a box opening.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "app/frmMain.h"
#include "app/message_box.h"
#include "support/fakes.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

using app::frmMain;

// The members are built in the order they are declared: the TestSystem takes the sandbox's
// environment, and the window takes the TestSystem.
class FrmMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each message the program would show in a box is added to `messages` instead, so the
        // tests compare texts.
        app::SetMessagePresenterForTesting([this](const QString& text) { messages << text; });
    }
    // The hook is set back to nullptr, so no later code reaches the lambda, which captures this
    // fixture.
    void TearDown() override { app::SetMessagePresenterForTesting(nullptr); }

    // Looks up a child of the window by object name. When the child is missing it returns nullptr
    // and records a non-fatal failure naming it, so callers that go on to use it assert first.
    template <typename T>
    T* Control(const char* name) {
        auto* control = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    Sandbox sandbox;
    TestSystem system{sandbox.environment};
    frmMain window{system};
    QStringList messages;
};

TEST_F(FrmMainTest, ControlsStandWhereTheLayoutPutsThem) {
    const double dpiX = window.logicalDpiX();
    const double dpiY = window.logicalDpiY();
    // Converts twips to pixels at 1440 twips to the inch. For example, 2115 twips at 96 dpi gives
    // 2115 * 96 / 1440 = 141 px.
    const auto px = [](int twips, double dpi) { return qRound(twips * dpi / 1440.0); };
    struct Case {
        const char* name;
        int left, top, width, height;
        const char* text;
    };
    // Each row gives the control's left, top, width and height in twips and its expected text. A
    // nullptr text skips the text check, as for Label2.
    const Case cases[] = {
        {"Label1(0)", 105, 135, 2115, 255, "Change wallpaper every"},
        {"txtMinutes", 2208, 120, 492, 288, "10"},
        {"Label1(1)", 2784, 135, 1092, 252, "min."},
        {"lblNextChange", 3450, 135, 2775, 210, "-"},
        {"chkChangeOnLoad", 96, 480, 4404, 252,
         "Change on load (program will close after 3 minutes)"},
        {"cmdNow", 4800, 480, 1455, 375, "Change now!"},
        {"chkRandom", 96, 768, 1812, 252, "Random change"},
        {"cmdSetPath", 4800, 990, 1455, 375, "Set path..."},
        {"lblCurrentPath", 120, 1080, 4710, 255, "-"},
        {"txtBitmapCaption", 96, 1440, 6156, 780, kCaptionHelpText},
        {"Label2", 1152, 2232, 5088, 252, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* control = Control<QWidget>(c.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(),
                  QRect(px(c.left, dpiX), px(c.top, dpiY), px(c.width, dpiX), px(c.height, dpiY)));
        // Only the cast matching the control's type sets the text. A QCheckBox or QPushButton
        // matches as a QAbstractButton, and any other type leaves the text empty.
        QString text;
        if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(control)) text = button->text();
        if (auto* line = qobject_cast<QLineEdit*>(control)) text = line->text();
        if (auto* box = qobject_cast<QPlainTextEdit*>(control)) text = box->toPlainText();
        if (c.text != nullptr) {
            EXPECT_EQ(text, QString::fromUtf8(c.text));
        }
    }
    // The client area is 6345 by 2460 twips, converted with the same horizontal and vertical dpi
    // as the controls.
    EXPECT_EQ(window.size(), QSize(px(6345, dpiX), px(2460, dpiY)));
    // A minimum size equal to the maximum size keeps the user from resizing the window.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());  // fixed border
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Change wallpapers (by QZ)"));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    // Both pictures of the icon, for the title bar and for the task switcher.
    const QList<QSize> iconSizes = window.windowIcon().availableSizes();
    EXPECT_TRUE(iconSizes.contains(QSize(32, 32)));
    EXPECT_TRUE(iconSizes.contains(QSize(16, 16)));
}

TEST_F(FrmMainTest, DesignValuesColoursAndFonts) {
    EXPECT_TRUE(Control<QCheckBox>("chkRandom")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("chkChangeOnLoad")->isChecked());
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(Control<QLabel>("lblCurrentPath")->palette().color(QPalette::WindowText),
              QColor(0, 128, 0));
    auto* caption = Control<QPlainTextEdit>("txtBitmapCaption");
    EXPECT_EQ(caption->palette().color(QPalette::Base), QColor(224, 224, 224));
    EXPECT_EQ(caption->palette().color(QPalette::Text), QColor(0, 0, 192));
    EXPECT_EQ(Control<QLabel>("Label2")->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    EXPECT_TRUE(Control<QLabel>("Label2")->alignment() & Qt::AlignRight);
    EXPECT_TRUE(Control<QPushButton>("cmdNow")->font().bold());
    EXPECT_TRUE(Control<QPushButton>("cmdSetPath")->font().bold());
    EXPECT_FALSE(Control<QCheckBox>("chkRandom")->font().bold());
    // Controls keep the 8.25-point design font rather than the platform's default size.
    EXPECT_DOUBLE_EQ(Control<QCheckBox>("chkRandom")->font().pointSizeF(), 8.25);
    EXPECT_FALSE(Control<QPushButton>("cmdNow")->isDefault());

    // The timer is a QObject child of the window, so findChild reaches it. It is already running
    // once the window is constructed, ticking once a minute.
    auto* timer = Control<QTimer>("ctrTimer");
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 60000);
}

TEST_F(FrmMainTest, TabOrderStartsAtChangeNow) {
    // The window is shown, activated and given an event pass, so that focus has been assigned
    // before the focus widget is read.
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    QStringList order;
    QWidget* current = Control<QWidget>("cmdNow");
    // Takes six steps along the focus chain from cmdNow, skipping widgets that take no focus or
    // are hidden. The chain is circular and holds cmdNow itself, so the inner loop always stops.
    for (int i = 0; i < 6; ++i) {
        order << current->objectName();
        current = current->nextInFocusChain();
        while (current->focusPolicy() == Qt::NoFocus || !current->isVisible()) {
            current = current->nextInFocusChain();
        }
    }
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("cmdNow"), QStringLiteral("txtMinutes"),
                           QStringLiteral("chkChangeOnLoad"), QStringLiteral("cmdSetPath"),
                           QStringLiteral("chkRandom"), QStringLiteral("txtBitmapCaption")}));
    // Focus lands first on cmdNow when the window becomes active.
    EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>("cmdNow"));
    window.hide();
}

TEST_F(FrmMainTest, ProgramSetCheckBoxRunsItsHandlerOnlyOnAChange) {
    const Settings& settings = window.rotation().state().settings;
    const int shown = Control<QCheckBox>("chkRandom")->isChecked() ? 1 : 0;
    // chkRandom starts checked (see DesignValuesColoursAndFonts), so shown is 1. Setting 1 changes
    // nothing and its handler does not run, so RandomChange stays unassigned.
    window.SetValue(CheckBox::chkRandom, shown);  // what it already shows: nothing runs
    EXPECT_FALSE(settings.RandomChange.assigned());
    window.SetValue(CheckBox::chkRandom, 1 - shown);
    // Checked is stored as -1 and unchecked as 0. With shown = 1, setting 0 stores 0, and setting
    // 1 again stores -1.
    EXPECT_EQ(settings.RandomChange.get(), shown == 1 ? 0 : -1);
    window.SetValue(CheckBox::chkRandom, shown);
    EXPECT_EQ(settings.RandomChange.get(), shown == 1 ? -1 : 0);
}

TEST_F(FrmMainTest, StartUpFillsTheWindowAndClosingWritesTheSettings) {
    // Only two keys are written; the other settings take their defaults.
    WriteFile(sandbox.settingsFile(), "[Settings]\nChangingInterval=25\nRandomChange=0\n");
    window.Form_Load();
    EXPECT_EQ(Control<QLineEdit>("txtMinutes")->text(), QStringLiteral("25"));
    EXPECT_FALSE(Control<QCheckBox>("chkRandom")->isChecked());
    EXPECT_TRUE(
        Control<QLabel>("lblCurrentPath")->text().startsWith(QStringLiteral("Current path: ")));

    Control<QLineEdit>("txtMinutes")->setText(QStringLiteral("7"));
    // Clicking checks chkRandom again, so closing writes RandomChange=-1. BitmapPath is written as
    // well, although the file read at start did not hold it.
    Control<QCheckBox>("chkRandom")->click();
    window.close();
    const std::string written = ReadFile(sandbox.settingsFile());
    EXPECT_NE(written.find("RandomChange=-1\n"), std::string::npos) << written;
    EXPECT_NE(written.find("BitmapPath="), std::string::npos) << written;
}

TEST_F(FrmMainTest, TicksWaitWhileAMessageBoxIsOpen) {
    // A run started to change once, on a folder that has gone: the change's message box is open
    // while the timer keeps firing. The ticks must not run inside the start-up.
    WriteFile(sandbox.settingsFile(), "[Settings]\nChangeOnLoad=-1\nBitmapPath=/gone/\n");
    // Gives the desktop an empty current wallpaper before start-up.
    WriteFile(sandbox.configFolder() / "zorim-desktop.ini", "[Desktop]\nWallpaper=\n");
    Rotation& rotation = window.rotation();
    std::vector<int> closeTicksSeenInBox;
    // Each message box now fires two timer ticks from inside the box and records CloseTicks as the
    // box sees it.
    app::SetMessagePresenterForTesting([&](const QString& text) {
        messages << text;
        window.ctrTimer_Timer();
        window.ctrTimer_Timer();
        closeTicksSeenInBox.push_back(rotation.state().window.CloseTicks.value());
    });

    window.Form_Load();
    EXPECT_EQ(messages.size(), 1) << messages.join(QStringLiteral(" | ")).toStdString();
    // The one box saw CloseTicks still at 0, so neither tick inside it ran.
    EXPECT_EQ(closeTicksSeenInBox, std::vector<int>{0});
    // ChangeOnLoad=-1 makes the run close on the timer.
    EXPECT_EQ(rotation.state().window.CloseOnTimer, -1);

    QApplication::processEvents();  // the ticks that waited run now, as one
    // The two ticks held back during the box ran as a single tick once the event loop ran, so
    // CloseTicks is 1 and the run has not ended yet.
    EXPECT_EQ(rotation.state().window.CloseTicks, 1);
    EXPECT_EQ(system.ends, 0);
    window.ctrTimer_Timer();
    EXPECT_EQ(system.ends, 1);  // the second tick ends the run, as it should
}

TEST_F(FrmMainTest, NamesAreShownAsWritten) {
    // The label takes the text as plain text, so markup characters are shown as they are.
    window.SetCaption(Label::lblCurrentPath, "Current path: /home/u/<b>old</b>/");
    auto* label = Control<QLabel>("lblCurrentPath");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QStringLiteral("Current path: /home/u/<b>old</b>/"));

    // winId() creates the native window, so windowHandle() is not null when its title is read.
    window.winId();  // the title the window system shows lives on the native window
    // In a Qt window title "[*]" normally marks the modified state; here it must reach the native
    // title as it stands.
    window.SetTitle("Our house [*] in snow");
    EXPECT_EQ(window.windowHandle()->title(), QStringLiteral("Our house [*] in snow"));
}

}  // namespace
}  // namespace zorim::test

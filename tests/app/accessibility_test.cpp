/*
 * Checks that frmMain and frmSelectPath, drawn on Qt's offscreen platform, read to assistive tools
 * as they show on screen. SetUp builds a sandboxed program folder, settings file, desktop file and
 * pictures folder, and routes message-box texts into messages so that a test can require that none
 * were shown. Each test loads the main window, changes it through a timer tick, its buttons, its
 * options or the folder dialog, and then walks the accessible tree with ExpectReadAsShown. That
 * helper dispatches on each child's widget class to role, name, value and state checks.
 * ExpectTabOrder presses Tab through a window and follows the focus.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <filesystem>
#include <ostream>

#include "app/directory_list.h"
#include "app/drive_list.h"
#include "app/frmMain.h"
#include "app/frmSelectPath.h"
#include "app/message_box.h"
#include "support/fakes.h"
#include "support/sandbox.h"

// Texts in failures as text, not as a list of characters.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using app::DirectoryList;
using app::frmMain;
using app::frmSelectPath;

// Records a non-fatal failure when Qt gives no interface but still returns it, so a caller that
// goes on must check for null itself, as ExpectReadAsShown does.
QAccessibleInterface* Accessible(QObject* object) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(accessible, nullptr);
    return accessible;
}

// A text box reads as a named text whose value is the text it shows.
void ExpectReadAsTextBox(QAccessibleInterface* box, const QString& shown) {
    EXPECT_EQ(box->role(), QAccessible::EditableText);
    const QString name = box->text(QAccessible::Name);
    EXPECT_FALSE(name.isEmpty());
    EXPECT_NE(name, shown);  // the name says what the box holds, the value what it shows
    EXPECT_EQ(box->text(QAccessible::Value), shown);
    // The text interface, read over its whole range from 0 to characterCount, must give the same
    // text as the value, so a reader that goes through either one hears what is shown.
    QAccessibleTextInterface* text = box->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), shown);
}

// The open folder is the list's selected entry.
void ExpectReadAsFolderList(QAccessibleInterface* list, DirectoryList* shown) {
    EXPECT_EQ(list->role(), QAccessible::Tree);
    EXPECT_FALSE(list->text(QAccessible::Name).isEmpty());
    QStringList selected;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* entry = list->child(i);
        // Only selected tree items are gathered, and the comparison below requires exactly one of
        // them.
        if (entry->role() == QAccessible::TreeItem && entry->state().selected) {
            selected << entry->text(QAccessible::Name);
        }
    }
    // The root's filename is empty, so for "/" the selected entry is expected to read "/"; for
    // …/empty it is expected to read "empty".
    const QString open = QString::fromStdString(fs::path(shown->Path()).filename().string());
    EXPECT_EQ(selected, QStringList{open.isEmpty() ? QStringLiteral("/") : open});
}

// Walks the accessible children of a window and checks each against what the control shows: the
// role of its kind, the text a sighted user reads, its check mark, whether it takes the focus.
void ExpectReadAsShown(QWidget* window) {
    QAccessibleInterface* accessible = Accessible(window);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), window->windowTitle());

    // Collects every widget reached through the accessible tree; the loop at the end uses it to
    // find visible controls that no accessible child exposed.
    QSet<QWidget*> read;
    for (int i = 0; i < accessible->childCount(); ++i) {
        QAccessibleInterface* child = accessible->child(i);
        auto* control = qobject_cast<QWidget*>(child->object());
        // Accessible children that stand for no widget are skipped.
        if (control == nullptr) continue;
        SCOPED_TRACE(control->objectName().toStdString());
        read.insert(control);
        const QAccessible::State state = child->state();
        // A control with Qt::NoFocus, such as a label, must read as not focusable, and only the
        // control that holds the focus may read as focused.
        EXPECT_EQ(bool(state.focusable), control->focusPolicy() != Qt::NoFocus);
        EXPECT_EQ(bool(state.focused), control->hasFocus());
        const QString name = child->text(QAccessible::Name);

        // Each branch holds the checks for one widget class; a control of any other class falls
        // through to ADD_FAILURE until a branch is added for it.
        if (auto* label = qobject_cast<QLabel*>(control)) {
            EXPECT_EQ(child->role(), QAccessible::StaticText);
            EXPECT_EQ(name, label->text());
        } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
            EXPECT_EQ(child->role(), QAccessible::CheckBox);
            EXPECT_EQ(name, box->text());
            EXPECT_TRUE(state.checkable);
            EXPECT_EQ(bool(state.checked), box->isChecked());
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            EXPECT_EQ(child->role(), QAccessible::Button);
            EXPECT_EQ(name, button->text());
            EXPECT_FALSE(state.checkable);
        } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
            ExpectReadAsTextBox(child, line->text());
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
            ExpectReadAsTextBox(child, text->toPlainText());
        } else if (auto* drives = qobject_cast<QComboBox*>(control)) {
            EXPECT_EQ(child->role(), QAccessible::ComboBox);
            EXPECT_EQ(child->text(QAccessible::Value), drives->currentText());
        } else if (auto* folders = qobject_cast<DirectoryList*>(control)) {
            ExpectReadAsFolderList(child, folders);
        } else {
            ADD_FAILURE() << "a control this test does not know";
        }
    }
    // Controls hidden within the window are exempt; isVisibleTo judges visibility relative to the
    // window, so the check also holds before the window is shown.
    for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isVisibleTo(window)) {
            EXPECT_TRUE(read.contains(control)) << control->objectName().toStdString();
        }
    }
}

// Presses Tab from control to control and checks that the focus follows the window's tab order
// and comes back to the first control, and that screen readers are shown the same focus.
void ExpectTabOrder(QWidget* window, const QStringList& order) {
    // The window must be active, or QApplication::focusWidget below could be null.
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QStringList visited;
    // Runs order.size() + 1 times: with 6 names there are 7 visits, and the last visit must land
    // on the first name again, which proves the focus wraps.
    for (int i = 0; i <= order.size(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        visited << focus->objectName();
        EXPECT_TRUE(Accessible(focus)->state().focused) << focus->objectName().toStdString();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_EQ(visited, order + QStringList{order.front()});
}

class AccessibilityTest : public ::testing::Test {
protected:
    // zorim.txt pairs a bitmap's name with its caption, separated by a tab; the settings give an
    // interval of 3 minutes, changes in the folder's order and the pictures folder as the bitmap
    // path.
    void SetUp() override {
        app::SetMessagePresenterForTesting([this](const QString& text) { messages << text; });

        system.programFolder = (sandbox.home() / "program").string();
        WriteFile(sandbox.home() / "program" / "zorim.txt",
                  "Sea.bmp\tWaves on the shore\nLake.bmp\tStill water\n");
        WriteBitmap(pictures.path() / "Sea.bmp");
        WriteBitmap(pictures.path() / "Lake.bmp");
        fs::create_directory(pictures.path() / "empty");
        WriteFile(sandbox.settingsFile(),
                  "[Settings]\nChangingInterval=3\nRandomChange=0\n"
                  "BitmapPath=" +
                      pictures.folder() + "\n");
        // The wallpaper at start has no caption, so the window starts with its design title.
        const fs::path start = sandbox.home() / "Start.bmp";
        WriteBitmap(start);
        WriteFile(sandbox.configFolder() / "zorim-desktop.ini",
                  "[Desktop]\nWallpaper=" + start.string() + "\n");
    }
    void TearDown() override {
        // Windows are hidden and the presenter is reset before deferred deletions are flushed, so
        // objects queued by deleteLater go before the members they were built from. window is
        // declared after system, which it is constructed with, so it is destroyed first.
        if (frmSelectPath* dialog = window.selectPathDialog()) dialog->hide();
        window.hide();
        app::SetMessagePresenterForTesting(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <typename T = QWidget>
    T* Control(QWidget* parent, const char* name) {
        // findChild searches recursively, so a control nested below the parent is found too.
        T* control = parent->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    Sandbox sandbox;
    TempDir pictures;
    TestSystem system{sandbox.environment};
    frmMain window{system};
    QStringList messages;
};

TEST_F(AccessibilityTest, MainWindowReadsWhatItShowsAfterEachChange) {
    EXPECT_EQ(Accessible(&window)->role(), QAccessible::Window);
    // Form_Load runs before show, and any message box raised during start-up fails the test here.
    window.Form_Load();
    window.show();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral("\n")).toStdString();
    {
        SCOPED_TRACE("after start");
        ExpectReadAsShown(&window);
    }

    auto* countdown = Control<QLabel>(&window, "lblNextChange");
    // The tick is called directly rather than waited for; afterwards the countdown must no longer
    // read "-".
    window.ctrTimer_Timer();
    ASSERT_NE(countdown->text(), QStringLiteral("-"));
    {
        SCOPED_TRACE("after a tick");
        ExpectReadAsShown(&window);
    }

    // "Change now!" in the folder's order sets both bitmaps, one after the other.
    QStringList titles;
    for (const char* step : {"after a caption", "after the next caption"}) {
        Control<QPushButton>(&window, "cmdNow")->click();
        SCOPED_TRACE(step);
        ExpectReadAsShown(&window);
        // The window title follows the caption of the bitmap just set.
        titles << window.windowTitle();
    }
    // Sorted so that the check does not depend on which of the two bitmaps comes first.
    titles.sort();
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Still water"), QStringLiteral("Waves on the shore")}));

    Control<QCheckBox>(&window, "chkChangeOnLoad")->click();
    Control<QCheckBox>(&window, "chkRandom")->click();
    Control<QLineEdit>(&window, "txtMinutes")->setText(QStringLiteral("12"));
    {
        SCOPED_TRACE("after the options and the interval changed");
        ExpectReadAsShown(&window);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral("\n")).toStdString();
}

TEST_F(AccessibilityTest, FolderDialogReadsWhatItShowsAfterEachCount) {
    window.Form_Load();
    window.show();
    Control<QPushButton>(&window, "cmdSetPath")->click();
    frmSelectPath* dialog = window.selectPathDialog();
    ASSERT_NE(dialog, nullptr);
    auto* count = Control<QLabel>(dialog, "lblHowManyFiles");
    // The pictures folder holds two bitmaps; the subfolder "empty" does not add to the count.
    EXPECT_EQ(count->text(), QStringLiteral("2 bitmaps found."));
    EXPECT_EQ(Accessible(dialog)->role(), QAccessible::Dialog);
    {
        SCOPED_TRACE("after opening");
        ExpectReadAsShown(dialog);
    }

    // Moving the list to the empty folder recounts the bitmaps, which changes the count label's
    // text and its style.
    Control<DirectoryList>(dialog, "ctrDirectory")->SetPath((pictures.path() / "empty").string());
    EXPECT_EQ(count->text(), QStringLiteral("No bitmap found!"));
    {
        SCOPED_TRACE("after a count");
        ExpectReadAsShown(dialog);
    }

    auto* path = Control<QLabel>(&window, "lblCurrentPath");
    Control<QPushButton>(dialog, "cmdOK")->click();
    // OK hands the chosen folder to the main window's path label, which shows it with a trailing
    // slash.
    EXPECT_TRUE(path->text().endsWith(QStringLiteral("/empty/")));
    SCOPED_TRACE("after OK");
    ExpectReadAsShown(&window);
}

TEST_F(AccessibilityTest, TabWalksBothWindowsInTheirOrder) {
    window.Form_Load();
    // Labels take no focus, so none of them appear in either order.
    ExpectTabOrder(&window, {QStringLiteral("cmdNow"), QStringLiteral("txtMinutes"),
                             QStringLiteral("chkChangeOnLoad"), QStringLiteral("cmdSetPath"),
                             QStringLiteral("chkRandom"), QStringLiteral("txtBitmapCaption")});

    Control<QPushButton>(&window, "cmdSetPath")->click();
    frmSelectPath* dialog = window.selectPathDialog();
    ASSERT_NE(dialog, nullptr);
    ExpectTabOrder(dialog, {QStringLiteral("ctrDrive"), QStringLiteral("ctrDirectory"),
                            QStringLiteral("cmdCancel"), QStringLiteral("cmdOK")});
}

}  // namespace
}  // namespace zorim::test

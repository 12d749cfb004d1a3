/*
 * Tests frmSelectPath, the folder dialog opened by the main window's "Set path..." button, and the
 * DirectoryList on its own. RecordingSystem records each pattern handed to Dir, the directory
 * search behind the bitmap count, and gives the dialog ScriptedFolders, whose drive list and
 * per-drive read problems a test can set. Free helpers send key and mouse events straight to
 * widgets and read the list's tree model back as indented text. FrmSelectPathTest opens the dialog
 * through Open, which writes BitmapPath, runs Form_Load and clicks the button; TearDown hides the
 * dialog and flushes deferred deletes. DirectoryListTest drives the list with real folders and an
 * opener that records each folder it is handed, then opens it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/directory_list.h"
#include "app/drive_list.h"
#include "app/frmMain.h"
#include "app/frmSelectPath.h"
#include "app/message_box.h"
#include "platform/posix/drives.h"
#include "support/fakes.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using app::DirectoryList;
using app::DriveList;
using app::frmMain;
using app::frmSelectPath;

// The real folders, with what a test cannot plug in scripted: the drives the list offers (when
// set), and drives that cannot be read, as an empty card reader cannot.
class ScriptedFolders : public platform::LinuxFolders {
public:
    // An empty `drives` falls back to the real drive list, so a test scripts drives only by
    // assigning a non-empty vector.
    std::vector<std::string> Drives() override {
        return drives.empty() ? LinuxFolders::Drives() : drives;
    }
    // The drive of a folder is found among the drives this class offers, so the current drive
    // always matches an entry of the scripted list.
    std::string DriveOf(const std::string& folder) override {
        return platform::DriveOf(folder, Drives());
    }
    // Problems are looked up by the drive string exactly as the list offers it. Drives without an
    // entry get the real check, which is what reports a folder that no longer exists.
    std::string DriveProblem(const std::string& drive) override {
        const auto problem = problems.find(drive);
        return problem != problems.end() ? problem->second : LinuxFolders::DriveProblem(drive);
    }

    std::vector<std::string> drives;
    std::map<std::string, std::string> problems;
};

// The real system, with the patterns handed to the directory search written down, and the
// folder dialog's drives scripted.
class RecordingSystem : public TestSystem {
public:
    using TestSystem::Dir;
    using TestSystem::TestSystem;
    std::string Dir(const std::string& pattern) override {
        patterns.push_back(pattern);
        return TestSystem::Dir(pattern);
    }
    // The dialog asks the system for its folders, so it sees the scripted drives and problems
    // instead of the real ones.
    platform::Folders& folders() override { return scripted; }

    std::vector<std::string> patterns;
    ScriptedFolders scripted;
};

// sendEvent delivers at once, so the press and the release are both handled before Press returns,
// without an event loop.
void Press(QWidget* target, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// The entry of the list whose text is `text`, or an invalid index.
QModelIndex Entry(DirectoryList* list, const QString& text) {
    // The search starts at the first top-level row, descends through child rows and stops at the
    // first exact, case-sensitive match.
    const QModelIndexList found =
        list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, text, 1,
                             Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchCaseSensitive);
    return found.isEmpty() ? QModelIndex() : found.front();
}

// The texts of the list from top to bottom, each indented by its depth.
QStringList Entries(DirectoryList* list) {
    // indexBelow walks the rows in the order they are shown and enters only expanded rows. Each
    // ancestor adds one space of indent: a folder two levels below "/" shows as "  name".
    QStringList texts;
    for (QModelIndex index = list->model()->index(0, 0); index.isValid();
         index = list->indexBelow(index)) {
        int depth = 0;
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) ++depth;
        texts << QString(depth, QLatin1Char(' ')) + index.data().toString();
    }
    return texts;
}

void DoubleClick(DirectoryList* list, const QModelIndex& index) {
    // The click lands at the centre of the entry's rectangle in viewport coordinates, so the entry
    // must be within the visible area; DoubleClickAndEnterOpenAFolder makes the list tall for this
    // reason.
    const QPoint at = list->visualRect(index).center();
    QWidget* viewport = list->viewport();
    // Press, release, double-click and release is the sequence the window system delivers for a
    // double click. Each release carries no buttons still held.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}

std::string Str(const fs::path& path) {
    return path.string();
}

class FrmSelectPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::SetMessagePresenterForTesting([this](const QString& text) { messages << text; });
        // lblCurrentPath starts at "-", so a test can see whether accepting the dialog rewrote it.
        Caption("-");
    }
    void TearDown() override {
        // An open dialog is hidden before the presenter is removed, so no window from this test
        // stays visible for the next one.
        if (frmSelectPath* dialog = window.selectPathDialog()) dialog->hide();
        app::SetMessagePresenterForTesting(nullptr);
        // Unloaded dialogs are deleted once control returns to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Starts the program with the bitmap folder at `bitmapPath` and presses "Set path...".
    frmSelectPath* Open(const std::string& bitmapPath) {
        // The settings file holds only BitmapPath, so every other setting takes its default. The
        // return value is nullptr when clicking opened no dialog.
        WriteFile(sandbox.settingsFile(), "[Settings]\nBitmapPath=" + bitmapPath + "\n");
        window.Form_Load();
        window.findChild<QPushButton*>(QStringLiteral("cmdSetPath"))->click();
        return window.selectPathDialog();
    }

    template <typename T>
    T* Control(const char* name) {
        // With no dialog open, every lookup fails and records a failure naming the control.
        frmSelectPath* dialog = window.selectPathDialog();
        T* control = dialog == nullptr ? nullptr : dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    DirectoryList* List() { return Control<DirectoryList>("ctrDirectory"); }
    DriveList* Drives() { return Control<DriveList>("ctrDrive"); }
    QLabel* CountLabel() { return Control<QLabel>("lblHowManyFiles"); }
    QString CurrentPathLabel() {
        return window.findChild<QLabel*>(QStringLiteral("lblCurrentPath"))->text();
    }
    void Caption(const char* text) { window.SetCaption(Label::lblCurrentPath, text); }
    // Reads the BitmapPath held by the running program, not the one in the settings file.
    std::string BitmapPath() { return window.rotation().state().settings.BitmapPath.get(); }

    Sandbox sandbox;
    // The system is built on the sandbox's environment, and the window on the system, because the
    // members are built in the order they are declared.
    RecordingSystem system{sandbox.environment};
    frmMain window{system};
    QStringList messages;
    TempDir dir;
};

TEST_F(FrmSelectPathTest, LayoutTextsColoursAndKeys) {
    WriteBitmap(dir.path() / "a.bmp");
    frmSelectPath* dialog = Open(dir.folder());
    ASSERT_NE(dialog, nullptr);
    // The dialog's geometry is checked in twips, converted at the dialog's own dpi as in the main
    // window's test.
    const double dpiX = dialog->logicalDpiX();
    const double dpiY = dialog->logicalDpiY();
    const auto px = [](int twips, double dpi) { return qRound(twips * dpi / 1440.0); };
    const auto rect = [&](int left, int top, int width, int height) {
        return QRect(px(left, dpiX), px(top, dpiY), px(width, dpiX), px(height, dpiY));
    };
    struct Case {
        const char* name;
        QRect geometry;
        bool bold;
    };
    const Case cases[] = {
        {"ctrDirectory", rect(192, 192, 2700, 1605), false},
        {"ctrDrive", rect(3072, 192, 2700, 315), false},
        {"lblHowManyFiles", rect(3072, 1056, 2700, 492), false},
        {"cmdCancel", rect(1248, 2112, 1356, 396), true},
        {"cmdOK", rect(3360, 2112, 1356, 396), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* control = Control<QWidget>(c.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), c.geometry);
        // The dialog's own font is bold (checked below), yet of these five controls only the two
        // buttons are. Every one of them keeps the 8.25-point size.
        EXPECT_EQ(control->font().bold(), c.bold);
        EXPECT_DOUBLE_EQ(control->font().pointSizeF(), 8.25);
    }
    for (const char* name : {"ctrDirectory", "ctrDrive"}) {
        // Both lists get a grey background and dark green text.
        EXPECT_EQ(Control<QWidget>(name)->palette().color(QPalette::Base), QColor(192, 192, 192));
        EXPECT_EQ(Control<QWidget>(name)->palette().color(QPalette::Text), QColor(0, 64, 0));
    }
    EXPECT_EQ(dialog->geometry(), rect(3165, 5400, 5910, 2655));
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Please select the bitmap path:"));
    EXPECT_TRUE(dialog->font().bold());
    EXPECT_EQ(dialog->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
    // The dialog is not modal, so the main window stays usable while it is open.
    EXPECT_FALSE(dialog->isModal());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Control<QPushButton>("cmdCancel")->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(Control<QPushButton>("cmdOK")->text(), QStringLiteral("OK"));
    EXPECT_TRUE(Control<QPushButton>("cmdOK")->isDefault());
    EXPECT_FALSE(Control<QPushButton>("cmdCancel")->isDefault());

    // The drive list has the focus; Tab goes on to the folders, Cancel and OK.
    EXPECT_EQ(dialog->focusWidget(), Drives());
    QStringList order;
    QWidget* current = Drives();
    // Five steps make the walk wrap around: cmdOK leads back to ctrDrive. Unnamed widgets are
    // skipped along with those that take no focus or are hidden.
    for (int i = 0; i < 5; ++i) {
        order << current->objectName();
        current = current->nextInFocusChain();
        while (current->focusPolicy() == Qt::NoFocus || !current->isVisible() ||
               current->objectName().isEmpty()) {
            current = current->nextInFocusChain();
        }
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("ctrDrive"), QStringLiteral("ctrDirectory"),
                                  QStringLiteral("cmdCancel"), QStringLiteral("cmdOK"),
                                  QStringLiteral("ctrDrive")}));
}

TEST_F(FrmSelectPathTest, CountShowsItsThreeStates) {
    fs::create_directories(dir.path() / "none");
    // The folder "one" holds a folder named inner.bmp, Sea.BMP and notes.txt; its count must come
    // out as 1.
    fs::create_directories(dir.path() / "one" / "inner.bmp");  // a folder is no bitmap
    WriteBitmap(dir.path() / "one" / "Sea.BMP");
    WriteFile(dir.path() / "one" / "notes.txt", "x");
    fs::create_directories(dir.path() / "three");
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) WriteBitmap(dir.path() / "three" / name);

    // Before any count: "-" in the window-text colour, regular.
    Open(Str(dir.path() / "gone") + "/");
    EXPECT_EQ(CountLabel()->text(), QStringLiteral("-"));
    EXPECT_EQ(CountLabel()->palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::WindowText));
    EXPECT_FALSE(CountLabel()->font().bold());
    messages.clear();

    struct Case {
        const char* folder;
        const char* text;
        QColor colour;
        bool bold;
    };
    // Going none, one, none, three shows that each state replaces the last: red and bold for no
    // bitmap, green and regular for a count. The text keeps "1 bitmaps found." as worded.
    const Case cases[] = {
        {"none", "No bitmap found!", QColor(255, 0, 0), true},
        {"one", "1 bitmaps found.", QColor(0, 128, 0), false},
        {"none", "No bitmap found!", QColor(255, 0, 0), true},
        {"three", "3 bitmaps found.", QColor(0, 128, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        List()->SetPath(Str(dir.path() / c.folder));
        EXPECT_EQ(CountLabel()->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(CountLabel()->palette().color(QPalette::WindowText), c.colour);
        EXPECT_EQ(CountLabel()->font().bold(), c.bold);
    }
    // The pattern is the folder, one separator, then "*.bmp".
    EXPECT_EQ(system.patterns.back(), Str(dir.path() / "three") + "/*.bmp");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(FrmSelectPathTest, CounterOverflowsAt32767NamesAndLeavesTheLabel) {
    fs::create_directories(dir.path() / "sub");
    // The files are empty, so the count goes by names alone.
    for (int i = 0; i < 32'766; ++i) {
        std::ofstream(dir.path() / ("p" + std::to_string(i) + ".bmp"));
    }
    Open(dir.folder());
    EXPECT_EQ(CountLabel()->text(), QStringLiteral("32766 bitmaps found."));

    // The new file is only counted at the next count. Moving to "sub" first sets the label to "No
    // bitmap found!", so the label left after the overflow can be told apart from a new count.
    std::ofstream(dir.path() / "one-more.bmp");
    List()->SetPath(Str(dir.path() / "sub"));
    EXPECT_EQ(CountLabel()->text(), QStringLiteral("No bitmap found!"));
    List()->SetPath(Str(dir.path()));
    // With 32767 names the count fails with error 6, which is reported with the name of its
    // method. The label keeps the "No bitmap found!" state from "sub".
    EXPECT_EQ(messages, QStringList{QStringLiteral("6 Overflow (in CountHowManyBitmaps)")});
    EXPECT_EQ(CountLabel()->text(), QStringLiteral("No bitmap found!"));
    EXPECT_EQ(CountLabel()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(CountLabel()->font().bold());
    EXPECT_EQ(List()->Path(), Str(dir.path()));  // the folder is shown all the same
}

TEST_F(FrmSelectPathTest, OkEnterAndEscapeAcceptTheFolderShown) {
    fs::create_directories(dir.path() / "Sea Side");
    const std::string chosen = Str(dir.path() / "Sea Side");
    struct Case {
        const char* how;
        std::function<void()> accept;
    };
    // OK, Enter or Return on either list, and Escape all accept the folder shown.
    const Case cases[] = {
        {"click", [this] { Control<QPushButton>("cmdOK")->click(); }},
        {"Enter on the drive list", [this] { Press(Drives(), Qt::Key_Return); }},
        {"Escape", [this] { Press(Drives(), Qt::Key_Escape); }},
        {"Enter on the open folder", [this] { Press(List(), Qt::Key_Enter); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Caption("-");
        Open(dir.folder());
        List()->SetPath(chosen);
        // A highlighted entry is not the folder shown: the open one is taken.
        if (std::string(c.how) != "Enter on the open folder") {
            // The top entry, "/", is highlighted. If accepting took the highlight instead of the
            // open folder, BitmapPath would become "/".
            List()->setCurrentIndex(List()->model()->index(0, 0));
        }
        c.accept();
        // The stored path gets a trailing separator, and the space in "Sea Side" is kept.
        EXPECT_EQ(BitmapPath(), chosen + "/");
        EXPECT_EQ(CurrentPathLabel(), QString::fromStdString("Current path: " + chosen + "/"));
        // Accepting closes the dialog, and the main window no longer holds it.
        EXPECT_EQ(window.selectPathDialog(), nullptr);
    }
}

TEST_F(FrmSelectPathTest, OkOnTheRootKeepsItsOneSeparator) {
    Open(dir.folder());
    // SetPath("/") must not add another separator: both Path() and the pattern keep a single "/".
    List()->SetPath("/");
    EXPECT_EQ(List()->Path(), "/");
    EXPECT_EQ(system.patterns.back(), "/*.bmp");
    Control<QPushButton>("cmdOK")->click();
    EXPECT_EQ(BitmapPath(), "/");
    EXPECT_EQ(CurrentPathLabel(), QStringLiteral("Current path: /"));
}

TEST_F(FrmSelectPathTest, CancelAndClosingChangeNothingAndTheNextOpeningIsFresh) {
    fs::create_directories(dir.path() / "other");
    WriteBitmap(dir.path() / "other" / "a.bmp");
    for (const bool byCancel : {true, false}) {
        SCOPED_TRACE(byCancel ? "Cancel" : "close");
        frmSelectPath* dialog = Open(dir.folder());
        List()->SetPath(Str(dir.path() / "other"));
        // The drives are scripted after the dialog is open, so Refresh is needed to read them
        // again. Index 1 then names dir's own path.
        system.scripted.drives = {"/", Str(dir.path())};
        Drives()->Refresh();
        Drives()->setCurrentIndex(1);
        // The caption is set after the list and drive changes, so any rewrite by Cancel or close
        // would show.
        Caption("untouched");
        if (byCancel) {
            Control<QPushButton>("cmdCancel")->click();
        } else {
            dialog->close();
        }
        EXPECT_EQ(BitmapPath(), dir.folder());
        EXPECT_EQ(CurrentPathLabel(), QStringLiteral("untouched"));
        EXPECT_EQ(window.selectPathDialog(), nullptr);
        EXPECT_FALSE(dialog->isVisible());
        // Deletes the closed dialog now, so the next Open builds a new one rather than finding
        // this one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A fresh dialog: count label at "-" until a count, drive list on the current directory's.
    Open(Str(dir.path() / "missing") + "/");
    EXPECT_EQ(CountLabel()->text(), QStringLiteral("-"));
    // A new dialog starts on the drive of the process's current directory, not on the drive picked
    // in the dialogs before it.
    EXPECT_EQ(Drives()->Drive(),
              platform::DriveOf(fs::current_path().string(), system.scripted.Drives()));
}

TEST_F(FrmSelectPathTest, SetPathWhileOpenReturnsTheListToTheBitmapFolder) {
    fs::create_directories(dir.path() / "sub");
    WriteBitmap(dir.path() / "a.bmp");
    frmSelectPath* dialog = Open(dir.folder());
    List()->SetPath(Str(dir.path() / "sub"));
    EXPECT_EQ(CountLabel()->text(), QStringLiteral("No bitmap found!"));

    // Pressing "Set path..." while the dialog is open returns the same dialog, moves its list back
    // to the bitmap folder and counts again.
    EXPECT_EQ(Open(dir.folder()), dialog);
    EXPECT_EQ(List()->Path(), Str(dir.path()));
    EXPECT_EQ(CountLabel()->text(), QStringLiteral("1 bitmaps found."));
    int dialogs = 0;
    // Only one top-level widget named frmSelectPath exists, so no second dialog was made.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QStringLiteral("frmSelectPath")) ++dialogs;
    }
    EXPECT_EQ(dialogs, 1);
}

TEST_F(FrmSelectPathTest, VanishedBitmapFolderOpensOnTheCurrentDirectory) {
    const std::string gone = Str(dir.path() / "gone") + "/";
    frmSelectPath* dialog = Open(gone);
    ASSERT_NE(dialog, nullptr);
    // The missing folder is named with its trailing separator. The dialog opens anyway on the
    // process's current directory.
    EXPECT_EQ(messages, QStringList{QString::fromStdString(
                            "Path " + gone + " not found. The current directory will be used.")});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(List()->Path(), fs::current_path().string());
    EXPECT_EQ(CountLabel()->text(), QStringLiteral("-"));
    // No pattern was handed to Dir, so no count ran; BitmapPath is left as it was.
    EXPECT_TRUE(system.patterns.empty());
    EXPECT_EQ(BitmapPath(), gone);
}

TEST_F(FrmSelectPathTest, DriveChangeRecountsAndRewritesTheCurrentPathLabel) {
    TempDir drive;
    WriteBitmap(drive.path() / "x.bmp");
    WriteBitmap(drive.path() / "y.bmp");
    Open(dir.folder());
    system.patterns.clear();
    // Index 0 is the root and index 1 the temporary folder standing for a second drive.
    system.scripted.drives = {"/", Str(drive.path())};
    Drives()->Refresh();
    Caption("stale");

    // Choosing a drive moves the list to that drive's path and counts its two bitmaps.
    Drives()->setCurrentIndex(1);
    EXPECT_EQ(List()->Path(), Str(drive.path()));
    EXPECT_EQ(CountLabel()->text(), QStringLiteral("2 bitmaps found."));
    // Counted when the list moved and once more by the drive change itself.
    const std::string pattern = Str(drive.path()) + "/*.bmp";
    EXPECT_EQ(system.patterns, (std::vector<std::string>{pattern, pattern}));
    // A drive change alone writes neither the setting nor the main window's label; only accepting
    // the dialog does.
    EXPECT_EQ(BitmapPath(), dir.folder());
    EXPECT_EQ(CurrentPathLabel(), QString::fromStdString("Current path: " + dir.folder()));

    // The root as a drive: one separator before the name pattern.
    Drives()->setCurrentIndex(0);
    EXPECT_EQ(List()->Path(), "/");
    EXPECT_EQ(system.patterns.back(), "/*.bmp");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FrmSelectPathTest, UnreadableDriveIsReportedAndTheDriveListGoesBack) {
    fs::create_directories(dir.path() / "sub");
    const std::string unplugged = Str(dir.path() / "unplugged");
    const std::string cardReader = Str(dir.path() / "card");
    fs::create_directories(cardReader);
    // The card reader's folder exists, so only the scripted problem makes it unreadable. The
    // unplugged drive's folder is never created, so the real check reports it.
    system.scripted.problems[cardReader] = "No medium found";
    struct Case {
        std::string drive;
        std::string problem;
    };
    const Case cases[] = {
        {unplugged, "No such file or directory"},  // gone since the list was read
        {cardReader, "No medium found"},           // there, but not ready
    };
    Open(dir.folder());
    List()->SetPath(Str(dir.path() / "sub"));
    // Index 2 is the unplugged drive and index 3 the card reader.
    system.scripted.drives = {"/", Str(dir.path()), unplugged, cardReader};
    Drives()->Refresh();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drive);
        Caption("untouched");
        system.patterns.clear();
        messages.clear();

        Drives()->setCurrentIndex(c.drive == unplugged ? 2 : 3);
        // The message names the drive and the problem text, and ends with a full stop.
        EXPECT_EQ(messages, QStringList{QString::fromStdString(
                                "Drive " + c.drive + " cannot be read: " + c.problem + ".")});
        // The drive list goes back to the drive of the open folder, dir's path, while the list
        // stays on "sub". No count runs, and the main label is untouched.
        EXPECT_EQ(Drives()->Drive(), Str(dir.path()));
        EXPECT_EQ(List()->Path(), Str(dir.path() / "sub"));
        EXPECT_TRUE(system.patterns.empty());
        EXPECT_EQ(CurrentPathLabel(), QStringLiteral("untouched"));
    }
}

TEST_F(FrmSelectPathTest, ClosingTheMainWindowClosesTheDialogAndWritesTheSettings) {
    // The main window is shown first, so that closing it is a real close of a visible window.
    window.show();
    Open(dir.folder());
    window.close();
    // Closing the main window also closes its dialog, which the window no longer holds.
    EXPECT_EQ(window.selectPathDialog(), nullptr);
    // No window is left, so the application's event loop ends.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(top->isVisible()) << top->objectName().toStdString();
    }
    // The settings are written on close, with BitmapPath on a line of its own.
    EXPECT_NE(ReadFile(sandbox.settingsFile()).find("BitmapPath=" + dir.folder() + "\n"),
              std::string::npos);
}

// The directory list on its own: what it shows, what its path is, how it opens folders.
class DirectoryListTest : public ::testing::Test {
protected:
    DirectoryList list;
    platform::LinuxFolders folders;
    TempDir dir;
    int changes = 0;
    std::string pathSeenByChange;
    std::vector<std::string> opened;  // what the list handed its opener
    void SetUp() override {
        // The list hands each folder it opens to this opener, which records it and then moves the
        // list there with SetPath.
        list.SetFolders(folders, [this](const std::string& folder) {
            opened.push_back(folder);
            list.SetPath(folder);
        });
        // The Change signal is counted, and Path() is read inside it to show what the list reports
        // while the signal runs.
        QObject::connect(&list, &DirectoryList::Change, [this] {
            ++changes;
            pathSeenByChange = list.Path();
        });
    }
};

TEST_F(DirectoryListTest, ShowsThePathFromTheRootDownAndTheSubfolders) {
    // ".hidden" is made to show that hidden folders are not listed; "file.bmp" and a dangling link
    // add two more entries that must not be listed.
    for (const char* name : {"beta", "Alpha", "gamma10", "gamma9", ".hidden"}) {
        fs::create_directories(dir.path() / "pics" / name);
    }
    WriteFile(dir.path() / "pics" / "file.bmp", "BM");
    fs::create_directory_symlink(dir.path() / "pics" / "beta", dir.path() / "pics" / "link");
    fs::create_directory_symlink(dir.path() / "nowhere", dir.path() / "pics" / "dangling");

    // The doubled trailing separator is dropped from Path().
    list.SetPath(Str(dir.path() / "pics") + "//");
    EXPECT_EQ(list.Path(), Str(dir.path() / "pics"));
    QStringList expected{QStringLiteral("/")};
    QString indent;
    // The expected tree is "/", then each part of the path one space deeper, then the subfolders
    // one level below "pics".
    for (const fs::path& part : dir.path().relative_path() / "pics") {
        indent += QLatin1Char(' ');
        expected << indent + QString::fromStdString(part.string());
    }
    // Subfolders are sorted without regard to case and character by character, so "gamma10" comes
    // before "gamma9". The link to a folder is listed; the dangling link is not.
    for (const char* name : {"Alpha", "beta", "gamma10", "gamma9", "link"}) {
        expected << indent + QLatin1Char(' ') + QLatin1String(name);
    }
    EXPECT_EQ(Entries(&list), expected);
    EXPECT_EQ(list.currentIndex(), Entry(&list, QStringLiteral("pics")));

    // The ".." is resolved, and a hidden folder opens when named by its path.
    list.SetPath(Str(dir.path() / "pics" / "beta" / ".." / ".hidden"));  // open, though hidden
    EXPECT_EQ(list.Path(), Str(dir.path() / "pics" / ".hidden"));
    list.SetPath("/");
    EXPECT_EQ(list.Path(), "/");
    EXPECT_EQ(Entries(&list).front(), QStringLiteral("/"));
}

TEST_F(DirectoryListTest, SettingAMissingFolderRaises76AndLeavesTheList) {
    list.SetPath(Str(dir.path()));
    changes = 0;
    WriteFile(dir.path() / "file", "x");
    // Both a missing folder and a regular file raise RuntimeError 76, and the list keeps the
    // folder it was on.
    for (const std::string& bad : {Str(dir.path() / "gone"), Str(dir.path() / "file")}) {
        try {
            list.SetPath(bad);
            ADD_FAILURE() << bad << " was accepted";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), 76) << bad;
        }
    }
    EXPECT_EQ(list.Path(), Str(dir.path()));
    // dir.folder() names the same folder with a trailing separator, so no Change fires. Moving to
    // "/" fires one Change, and Path() already reads "/" while it runs.
    list.SetPath(dir.folder());  // the same folder: no change
    EXPECT_EQ(changes, 0);
    list.SetPath("/");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pathSeenByChange, "/");
}

TEST_F(DirectoryListTest, DoubleClickAndEnterOpenAFolder) {
    fs::create_directories(dir.path() / "a" / "b");
    fs::create_directories(dir.path() / "c");
    // The list is made tall enough for every entry to be visible, so visualRect gives a point
    // inside the viewport for each double click.
    list.resize(300, 2000);
    list.show();
    list.SetPath(Str(dir.path()));
    changes = 0;

    DoubleClick(&list, Entry(&list, QStringLiteral("a")));
    EXPECT_EQ(list.Path(), Str(dir.path() / "a"));
    list.setCurrentIndex(Entry(&list, QStringLiteral("b")));
    // Return on the highlighted "b" opens it, just as the double click opened "a". Each opening
    // fires Change once.
    Press(&list, Qt::Key_Return);
    EXPECT_EQ(list.Path(), Str(dir.path() / "a" / "b"));
    EXPECT_EQ(changes, 2);

    // Back up by an ancestor. Each folder went to the opener, which decides what becomes of
    // one gone meanwhile; the folder that is open already goes nowhere.
    DoubleClick(&list, Entry(&list, QString::fromStdString(dir.path().filename().string())));
    EXPECT_EQ(list.Path(), Str(dir.path()));
    // Double-clicking the folder that is open already does not call the opener, so `opened` keeps
    // its three folders and `changes` stays at 3.
    DoubleClick(&list, list.currentIndex());
    EXPECT_EQ(opened, (std::vector<std::string>{Str(dir.path() / "a"), Str(dir.path() / "a" / "b"),
                                                Str(dir.path())}));
    EXPECT_EQ(changes, 3);
}

}  // namespace
}  // namespace zorim::test

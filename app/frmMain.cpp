#include "frmMain.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "directory_list.h"
#include "form_layout.h"
#include "frmSelectPath.h"
#include "message_box.h"

namespace zorim::app {

namespace {

constexpr int kTimerIntervalMs = 60'000;

// Qt describes a plain widget that is a window as a pane; a screen reader should hear that the
// main window is a window.
QAccessibleInterface* AccessibleMainWindow(const QString& className, QObject* object) {
    if (className == QLatin1String(frmMain::staticMetaObject.className()) &&
        object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    return nullptr;
}

// One picture of the icon, read as PNG with no guessing: left to guess, Qt loads every image
// plugin it has (JPEG, GIF, ICO, ...) to ask each, and keeps them in memory for the whole run.
QPixmap IconPicture(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// Both pictures of the icon: the title bar takes the small one, the task switcher the large one.
QIcon ProgramIcon() {
    QIcon icon;
    icon.addPixmap(IconPicture(QStringLiteral(":/icons/zorim.png")));
    icon.addPixmap(IconPicture(QStringLiteral(":/icons/zorim-16.png")));
    return icon;
}

}  // namespace

frmMain::frmMain(platform::System& system, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_system(system),
      m_rotation(system, *this),
      m_events(m_rotation,
               {.post = [this] { QTimer::singleShot(0, this, [this] { m_events.RunWaiting(); }); },
                .close = [this] { close(); },
                .setPath = [this] { cmdSetPath_Click(); },
                .changeNow = [this] { RunChangeNow(); }}) {
    static const bool accessibleAsWindow =
        (QAccessible::installFactory(&AccessibleMainWindow), true);
    Q_UNUSED(accessibleAsWindow);
    SetUpWindow(*this, kMainWindowLayout);
    setWindowIcon(ProgramIcon());
    CreateControls();
    ConnectEvents();

    // The timer runs from the window's creation to the end of the run.
    ctrTimer = new QTimer(this);
    ctrTimer->setObjectName(QStringLiteral("ctrTimer"));
    ctrTimer->setTimerType(Qt::PreciseTimer);
    ctrTimer->setInterval(kTimerIntervalMs);
    connect(ctrTimer, &QTimer::timeout, this, &frmMain::ctrTimer_Timer);
    ctrTimer->start();

    system.SetWaiter([this](platform::PendingCall& call) { WaitFor(call); });
}

frmMain::~frmMain() {
    m_system.SetWaiter(nullptr);
    const QString gone = QStringLiteral("Zorim closed before the wallpaper was changed");
    AnswerChangeNow(m_nowRunning, false, gone);
    AnswerChangeNow(m_nowAsked, false, gone);
}

void frmMain::CreateControls() {
    AddControls(*this, kMainWindowLayout);
    txtMinutes = ControlOf<QLineEdit>(*this, "txtMinutes");
    lblNextChange = ControlOf<QLabel>(*this, "lblNextChange");
    chkChangeOnLoad = ControlOf<QCheckBox>(*this, "chkChangeOnLoad");
    cmdNow = ControlOf<QPushButton>(*this, "cmdNow");
    chkRandom = ControlOf<QCheckBox>(*this, "chkRandom");
    cmdSetPath = ControlOf<QPushButton>(*this, "cmdSetPath");
    lblCurrentPath = ControlOf<QLabel>(*this, "lblCurrentPath");
    txtBitmapCaption = ControlOf<QPlainTextEdit>(*this, "txtBitmapCaption");

    // A text box is named for what it holds; screen readers read its text as its value.
    txtMinutes->setAccessibleName(QStringLiteral("Change wallpaper every (minutes)"));
    ControlOf<QLabel>(*this, "Label1(0)")->setBuddy(txtMinutes);
    txtBitmapCaption->setAccessibleName(QStringLiteral("Caption of the current bitmap"));
    txtBitmapCaption->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtBitmapCaption->setTabChangesFocus(true);
}

void frmMain::ConnectEvents() {
    // Handlers follow value changes, whether the user or the program made them.
    connect(chkRandom, &QCheckBox::toggled, this, [this] { m_rotation.chkRandom_Click(); });
    connect(chkChangeOnLoad, &QCheckBox::toggled, this,
            [this] { m_rotation.chkChangeOnLoad_Click(); });
    connect(txtMinutes, &QLineEdit::textChanged, this, [this] { m_rotation.txtMinutes_Change(); });
    connect(cmdNow, &QPushButton::clicked, this, qOverload<>(&frmMain::cmdNow_Click));
    connect(cmdSetPath, &QPushButton::clicked, this, [this] { m_events.Raise(Event::SetPath); });
}

void frmMain::Form_Load() {
    m_rotation.Form_Load();
    m_loaded = true;
}

void frmMain::closeEvent(QCloseEvent* event) {
    bool mayGo = false;
    {
        const std::lock_guard<std::recursive_timed_mutex> saving(m_saving);
        mayGo = m_events.Close(m_closeReason);
    }
    if (!mayGo) {
        event->ignore();  // it comes again once the desktop call under way has ended
        return;
    }
    // The dialog writes into this window, so it closes with it, as Cancel would; then no window
    // is left and the program ends.
    if (m_selectPath) {
        m_selectPath->close();
    }
    event->accept();
    const QString closed = QStringLiteral("Zorim was closed before the wallpaper was changed");
    AnswerChangeNow(m_nowRunning, false, closed);
    AnswerChangeNow(m_nowAsked, false, closed);
    if (!m_unloadedSaid) {
        m_unloadedSaid = true;
        emit Unloaded();
    }
}

void frmMain::EndSession() {
    m_closeReason = CloseReason::SessionEnd;
    m_system.StopDesktopCalls();
    close();
}

void frmMain::SaveAtExit() {
    const std::lock_guard<std::recursive_timed_mutex> saving(m_saving);
    m_events.UnloadNow(CloseReason::SessionEnd);
}

bool frmMain::SaveAtExitFromAnotherThread(std::chrono::milliseconds patience) {
    if (!m_loaded) return true;
    std::unique_lock<std::recursive_timed_mutex> saving(m_saving, patience);
    if (!saving.owns_lock()) return false;
    m_events.UnloadNow(CloseReason::SessionEnd);
    return true;
}

void frmMain::cmdNow_Click() {
    m_events.Raise(Event::ChangeNow);
}

void frmMain::cmdNow_Click(ChangeNowAnswer answer) {
    if (m_events.unloaded()) {
        answer(false, QStringLiteral("Zorim is closing"));
        return;
    }
    m_nowAsked.push_back(std::move(answer));
    cmdNow_Click();
}

void frmMain::RunChangeNow() {
    // Presses that come while this change is under way wait for the next one, and so do their
    // answers.
    m_nowRunning.insert(m_nowRunning.end(), std::make_move_iterator(m_nowAsked.begin()),
                        std::make_move_iterator(m_nowAsked.end()));
    m_nowAsked.clear();
    const bool made = m_rotation.cmdNow_Click();
    AnswerChangeNow(m_nowRunning, made,
                    made ? QString() : QStringLiteral("the wallpaper was not changed"));
}

void frmMain::AnswerChangeNow(std::vector<ChangeNowAnswer>& answers, bool made,
                              const QString& problem) {
    // Taken out first: an answer may run the event loop, and a new press must not be lost.
    std::vector<ChangeNowAnswer> waiting = std::move(answers);
    answers.clear();
    for (const ChangeNowAnswer& answer : waiting) answer(made, problem);
}

void frmMain::Present() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    QWidget* above = QApplication::activeModalWidget();
    if (above == nullptr && m_selectPath && m_selectPath->isVisible()) above = m_selectPath.get();
    if (above != nullptr) {
        above->raise();
        above->activateWindow();
    }
}

void frmMain::cmdSetPath_Click() {
    try {
        if (!m_selectPath) {
            m_selectPath = std::make_unique<frmSelectPath>(*this);
            frmSelectPath* dialog = m_selectPath.get();
            // OK, Cancel and closing the window unload the dialog: it goes, and the next
            // "Set path..." loads a fresh one. It is deleted once its own handler has returned.
            connect(dialog, &QDialog::finished, this, [this, dialog] {
                if (m_selectPath.get() == dialog) {
                    m_selectPath.release()->deleteLater();
                }
            });
        }

        m_rotation.OpenAtBitmapFolder(*m_selectPath);
        if (!m_selectPath) {
            return;
        }

        // A dialog that is open already may be hidden behind other windows: bring it forward.
        if (m_selectPath->isVisible()) {
            m_selectPath->raise();
        } else {
            m_selectPath->show();
        }
        m_selectPath->activateWindow();
    } catch (const RuntimeError& error) {
        // Showing it again could fail the same way; the user can press the button once more.
        m_rotation.ReportError(error, " (in cmdSetPath_Click)");
    }
}

frmSelectPath* frmMain::selectPathDialog() const {
    return m_selectPath.get();
}

QCheckBox* frmMain::CheckBoxOf(CheckBox box) const {
    return box == CheckBox::chkRandom ? chkRandom : chkChangeOnLoad;
}

QLabel* frmMain::LabelOf(Label label) const {
    return label == Label::lblNextChange ? lblNextChange : lblCurrentPath;
}

int frmMain::Value(CheckBox box) const {
    return CheckBoxOf(box)->isChecked() ? 1 : 0;
}

void frmMain::SetValue(CheckBox box, int value) {
    CheckBoxOf(box)->setChecked(value != 0);
}

std::string frmMain::Text(TextBox box) const {
    return FromQString(box == TextBox::txtMinutes ? txtMinutes->text()
                                                  : txtBitmapCaption->toPlainText());
}

void frmMain::SetText(TextBox box, const std::string& text) {
    if (box == TextBox::txtMinutes) {
        txtMinutes->setText(ToQString(text));
    } else {
        txtBitmapCaption->setPlainText(ToQString(text));
    }
}

void frmMain::SetCaption(Label label, const std::string& caption) {
    LabelOf(label)->setText(ToQString(caption));
}

void frmMain::SetTitle(const std::string& title) {
    // Qt reads "[*]" in a title as the place of its modified mark; doubled, it shows as written.
    setWindowTitle(ToQString(title).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
    ShowTitleInTitleBar();
}

void frmMain::ShowTitleInTitleBar() {
    QWindow* native = windowHandle();
    if (native == nullptr || !windowTitle().isEmpty()) return;
    // Given an empty title, Qt's window system plugins put the program's name in the title bar.
    // A caption without a description leaves the title empty, so the title bar gets a blank,
    // which shows nothing; the window's own title, which screen readers read, stays empty.
    native->setTitle(QStringLiteral(" "));
}

void frmMain::showEvent(QShowEvent* event) {
    // The native window is made on the first show, with no title when the title is empty.
    ShowTitleInTitleBar();
    QWidget::showEvent(event);
}

void frmMain::Repaint() {
    repaint();
}

void frmMain::MsgBox(const std::string& text) {
    // Once the window has gone (the session ended while a handler was under way), nobody is
    // there to read a box: the message goes where the session's end sends all it has to say.
    if (m_events.unloaded()) {
        std::fprintf(stderr, "zorim: %s\n", text.c_str());
        return;
    }
    // A change asked for from outside fails with what the box says; its asker does not wait
    // for somebody to close the box.
    AnswerChangeNow(m_nowRunning, false, ToQString(text));
    const EventOrder::Waiting waiting(m_events, Wait::MessageBox);
    ShowMessage(this, ToQString(text));
}

void frmMain::WaitFor(platform::PendingCall& call) {
    const EventOrder::Waiting waiting(m_events, Wait::DesktopCall);
    // The window is painted and takes the user's input; presses, ticks and a close wait their
    // turn. The wait ends with the call, or at its deadline, when the system gives it up.
    QEventLoop loop;
    call.WhenEnded(
        [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        call.Deadline() - std::chrono::steady_clock::now());
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(std::max(left, std::chrono::milliseconds(0)));
    if (!call.Ended()) loop.exec();
    call.WhenEnded(nullptr);
}

void frmMain::ctrTimer_Timer() {
    m_events.Raise(Event::Tick);
}

}  // namespace zorim::app

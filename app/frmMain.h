#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "rotation/event_order.h"
#include "rotation/rotation.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace zorim::app {

class frmSelectPath;

// The main window: the interval with its countdown, the two options, "Change now!" and
// "Set path...", the current folder and the caption of the current bitmap. It lays out its
// controls and forwards their events to the rotation logic, which writes back through MainView.
class frmMain : public QWidget, public MainView {
    Q_OBJECT

public:
    explicit frmMain(platform::System& system, QWidget* parent = nullptr);
    ~frmMain() override;

    // The window's load event: runs the start-up sequence once. Call before showing the window.
    void Form_Load();

    Rotation& rotation() { return m_rotation; }
    // The folders and drives that the folder dialog walks.
    platform::Folders& folders() { return m_system.folders(); }
    // True once the window has closed and written the settings.
    bool unloaded() const { return m_events.unloaded(); }

    // The timer's event, once a minute. Like a press of a button, a tick that comes while a
    // message box is open or the desktop is being asked waits its turn (EventOrder).
    void ctrTimer_Timer();

    // "Change now!", pressed in the window or asked for by "zorim --change-now": like a tick,
    // it waits its turn behind a message box or a desktop call (EventOrder).
    void cmdNow_Click();
    // What became of a "Change now!" asked from outside the window: whether the wallpaper was
    // changed and, when not, what the window said about it.
    using ChangeNowAnswer = std::function<void(bool made, const QString& problem)>;
    // "Change now!" asked by "zorim --change-now": as the button, and `answer` hears once what
    // became of it, before any message box the change opens is answered.
    void cmdNow_Click(ChangeNowAnswer answer);

    // Opens the folder dialog on the current bitmap folder (the "Set path..." button).
    void cmdSetPath_Click();

    // Brings the window to the front with the focus, as a second start of the program asks;
    // a minimised window comes back, and a message box or the folder dialog stays above it.
    void Present();

    // The session is ending (a log-out, a signal): the window closes as by its close box, once
    // the desktop call under way has ended or been given up, and nothing waits on a person.
    void EndSession();
    // The program is ending this instant, the window still open (the display has gone): the
    // settings are written now, once, as at a log-out.
    void SaveAtExit();
    // The same from another thread, when the window's own thread has not come back in time; it
    // waits at most `patience` for a save under way there. A start-up still under way writes
    // nothing. False when a save under way did not finish in time.
    bool SaveAtExitFromAnotherThread(std::chrono::milliseconds patience);
    // The open folder dialog, or null.
    frmSelectPath* selectPathDialog() const;

    // MainView
    int Value(CheckBox box) const override;
    void SetValue(CheckBox box, int value) override;
    std::string Text(TextBox box) const override;
    void SetText(TextBox box, const std::string& text) override;
    void SetCaption(Label label, const std::string& caption) override;
    void SetTitle(const std::string& title) override;
    void Repaint() override;
    void MsgBox(const std::string& text) override;

signals:
    // The window has closed and written the settings: the run is over.
    void Unloaded();

protected:
    // Closing while a wallpaper is being set waits for the set, so that the settings written
    // agree with the desktop.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The system's waiter: keeps the window painted and its events going until the call has
    // ended or its deadline has passed; presses, ticks and a close wait their turn meanwhile.
    void WaitFor(platform::PendingCall& call);
    // Runs "Change now!" for the answers asked for before it started.
    void RunChangeNow();
    void AnswerChangeNow(std::vector<ChangeNowAnswer>& answers, bool made, const QString& problem);
    // The controls of the window's layout, with what only Qt needs of them.
    void CreateControls();
    void ConnectEvents();
    QCheckBox* CheckBoxOf(CheckBox box) const;
    QLabel* LabelOf(Label label) const;
    void ShowTitleInTitleBar();

    // The controls that the window reads and writes, as its layout made them.
    QLineEdit* txtMinutes = nullptr;
    QLabel* lblNextChange = nullptr;
    QCheckBox* chkChangeOnLoad = nullptr;
    QPushButton* cmdNow = nullptr;
    QCheckBox* chkRandom = nullptr;
    QPushButton* cmdSetPath = nullptr;
    QLabel* lblCurrentPath = nullptr;
    QPlainTextEdit* txtBitmapCaption = nullptr;
    QTimer* ctrTimer = nullptr;

    platform::System& m_system;
    Rotation m_rotation;
    EventOrder m_events;
    CloseReason m_closeReason = CloseReason::User;
    // Held while the settings are written, so that a save from another thread at the end of a
    // session that has hung never runs beside the window's own.
    std::recursive_timed_mutex m_saving;
    std::atomic<bool> m_loaded = false;  // the start-up has ended
    bool m_unloadedSaid = false;         // the Unloaded signal has gone out
    // Who waits for the next "Change now!", and who for the one under way.
    std::vector<ChangeNowAnswer> m_nowAsked;
    std::vector<ChangeNowAnswer> m_nowRunning;
    // The folder dialog while it is loaded. Declared last, so that it goes before the rotation
    // whose settings it writes.
    std::unique_ptr<frmSelectPath> m_selectPath;
};

}  // namespace zorim::app

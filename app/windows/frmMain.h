#pragma once

#include <memory>

#include "app/windows/form.h"
#include "app/windows/window.h"
#include "rotation/event_order.h"
#include "rotation/rotation.h"

namespace zorim::app::windows {

class frmSelectPath;

// The controls of the main window, by their ids. The ids stay clear of IDOK and IDCANCEL, so
// that Enter and Escape press no button here.
enum MainControl : int {
    cmdNow = 100,
    txtMinutes,
    chkChangeOnLoad,
    cmdSetPath,
    chkRandom,
    txtBitmapCaption,
    Label1_0,
    Label1_1,
    lblNextChange,
    lblCurrentPath,
    Label2,
};

// What closing the main window does to the thread's message loop.
enum class Ending { QuitMessageLoop, KeepMessageLoop };

// The main window, in Win32: it lays out its controls and forwards their events to the rotation
// logic, which writes back through MainView, as the Qt window does.
class frmMain : public MainView, public Window {
public:
    explicit frmMain(platform::System& system, Ending ending = Ending::QuitMessageLoop);
    ~frmMain() override;
    frmMain(const frmMain&) = delete;
    frmMain& operator=(const frmMain&) = delete;

    // The window's load event: runs the start-up sequence once. Call before showing the window.
    void Form_Load();
    void Show(int how = SW_SHOWNORMAL);

    HWND Control(MainControl id) const { return GetDlgItem(m_hwnd, id); }
    const Rotation& rotation() const { return m_rotation; }
    Rotation& rotation() { return m_rotation; }
    // The folders and drives that the folder dialog walks.
    platform::Folders& folders() { return m_system.folders(); }
    // The open folder dialog, or null.
    frmSelectPath* selectPathDialog() const;
    // The ids of the timer's messages.
    static constexpr UINT_PTR kTimerId = 1;

    // MainView
    int Value(CheckBox box) const override;
    void SetValue(CheckBox box, int value) override;
    std::string Text(TextBox box) const override;
    void SetText(TextBox box, const std::string& text) override;
    void SetCaption(Label label, const std::string& caption) override;
    void SetTitle(const std::string& title) override;
    void Repaint() override;
    void MsgBox(const std::string& text) override;

private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    void CreateControls();
    void OnCommand(int id, int code);
    LRESULT OnControlColour(UINT message, HDC dc, HWND control);
    void OnClose();

    void cmdSetPath_Click();
    // Run the control's handler when its value differs from the one last seen: the user's
    // change and the program's own run it alike, and an unchanged value runs nothing.
    void CheckBoxMaybeChanged(CheckBox box);
    void MinutesMaybeChanged();

    Form m_form;
    Ending m_ending;
    platform::System& m_system;
    Rotation m_rotation;
    // A tick that comes while a message box is open (its loop delivers the timer) waits its
    // turn, as in the Qt window.
    EventOrder m_events;
    int m_lastValue[2] = {};  // chkRandom, chkChangeOnLoad, as last seen
    std::string m_lastMinutes;
    std::unique_ptr<frmSelectPath> m_selectPath;
};

}  // namespace zorim::app::windows

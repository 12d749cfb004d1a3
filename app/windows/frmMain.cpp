#include "frmMain.h"

#include "app/windows/frmSelectPath.h"
#include "platform/windows/message_box.h"

namespace zorim::app::windows {

namespace {

constexpr const char* kClassName = "ZorimMain";
constexpr UINT kTimerIntervalMs = 60'000;
// Posted to run the events that waited for a message box.
constexpr UINT kRunWaitingEvents = WM_APP + 1;

// A fixed border, a minimise button and no maximise button.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// Each control's id, by its name in the window's layout.
constexpr ControlId kIds[] = {
    {"cmdNow", cmdNow},
    {"txtMinutes", txtMinutes},
    {"chkChangeOnLoad", chkChangeOnLoad},
    {"cmdSetPath", cmdSetPath},
    {"chkRandom", chkRandom},
    {"txtBitmapCaption", txtBitmapCaption},
    {"Label1(0)", Label1_0},
    {"Label1(1)", Label1_1},
    {"lblNextChange", lblNextChange},
    {"lblCurrentPath", lblCurrentPath},
    {"Label2", Label2},
};

MainControl IdOf(CheckBox box) {
    return box == CheckBox::chkRandom ? chkRandom : chkChangeOnLoad;
}

}  // namespace

frmMain::frmMain(platform::System& system, Ending ending)
    : m_ending(ending),
      m_system(system),
      m_rotation(system, *this),
      m_events(m_rotation, {.post = [this] { PostMessageA(m_hwnd, kRunWaitingEvents, 0, 0); },
                            .close = [this] { SendMessageA(m_hwnd, WM_CLOSE, 0, 0); },
                            .setPath = [this] { cmdSetPath_Click(); }}) {
    const WindowLayout& layout = kMainWindowLayout;
    RegisterFormClass(kClassName, &frmMain::Procedure, ToColorRef(layout.background));
    CreateTopLevel(kClassName, std::string(layout.title).c_str(), kStyle,
                   m_form.OuterRect(layout.inner, kStyle));
    m_form.AdoptDpiOf(m_hwnd, layout.inner);
    CreateControls();
    // The timer runs from the window's creation to the end of the run.
    SetTimer(m_hwnd, kTimerId, kTimerIntervalMs, nullptr);
}

frmMain::~frmMain() {
    m_selectPath.reset();
    if (IsWindow(m_hwnd)) {
        m_ending = Ending::KeepMessageLoop;
        DestroyWindow(m_hwnd);
    }
}

void frmMain::CreateControls() {
    // Created in the layout's order, which is the tab order; the labels take no focus.
    for (const ControlLayout& control : kMainWindowLayout.controls) {
        m_form.Create(m_hwnd, control, IdOf(kIds, control.name));
    }
    StackLabels(m_hwnd, kMainWindowLayout, kIds);
    // The handlers run when a value changes from what the controls show at first.
    m_lastValue[0] = Value(CheckBox::chkRandom);
    m_lastValue[1] = Value(CheckBox::chkChangeOnLoad);
    m_lastMinutes = Text(TextBox::txtMinutes);
    SetFocus(Control(cmdNow));
}

void frmMain::Form_Load() {
    m_rotation.Form_Load();
}

void frmMain::Show(int how) {
    ShowWindow(m_hwnd, how);
    UpdateWindow(m_hwnd);
    SetFocus(Control(cmdNow));
}

frmSelectPath* frmMain::selectPathDialog() const {
    return m_selectPath && m_selectPath->loaded() ? m_selectPath.get() : nullptr;
}

LRESULT frmMain::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
        case WM_TIMER:
            if (wParam == kTimerId) m_events.Raise(Event::Tick);
            return 0;
        case kRunWaitingEvents: m_events.RunWaiting(); return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
            return OnControlColour(message, reinterpret_cast<HDC>(wParam),
                                   reinterpret_cast<HWND>(lParam));
        case WM_CLOSE: OnClose(); return 0;
        // Logging off ends the program without closing its windows: the settings are written
        // as the close box would write them, once, with nobody there to answer a message box.
        case WM_ENDSESSION:
            if (wParam) m_events.UnloadNow(CloseReason::SessionEnd);
            return 0;
        case WM_DESTROY:
            KillTimer(m_hwnd, kTimerId);
            if (m_ending == Ending::QuitMessageLoop) PostQuitMessage(0);
            return 0;
        // Moved to a monitor of another DPI, or the user changed its scale: laid out anew.
        case WM_DPICHANGED:
            m_form.Rescale(m_hwnd, kMainWindowLayout, kIds, HIWORD(wParam),
                           *reinterpret_cast<const RECT*>(lParam));
            return 0;
        default: return DefWindowProcA(m_hwnd, message, wParam, lParam);
    }
}

void frmMain::OnCommand(int id, int code) {
    switch (id) {
        case cmdNow:
            if (code == BN_CLICKED) m_events.Raise(Event::ChangeNow);
            break;
        case cmdSetPath:
            if (code == BN_CLICKED) m_events.Raise(Event::SetPath);
            break;
        case chkRandom:
            if (code == BN_CLICKED) CheckBoxMaybeChanged(CheckBox::chkRandom);
            break;
        case chkChangeOnLoad:
            if (code == BN_CLICKED) CheckBoxMaybeChanged(CheckBox::chkChangeOnLoad);
            break;
        case txtMinutes:
            if (code == EN_CHANGE) MinutesMaybeChanged();
            break;
        default: break;  // Enter and Escape (IDOK, IDCANCEL) press nothing here
    }
}

LRESULT frmMain::OnControlColour(UINT message, HDC dc, HWND control) {
    const ControlLayout* layout = LayoutOf(kMainWindowLayout, kIds, GetDlgCtrlID(control));
    if (HBRUSH brush = layout ? ControlBrush(dc, *layout, kMainWindowLayout) : nullptr) {
        return reinterpret_cast<LRESULT>(brush);
    }
    return DefWindowProcA(m_hwnd, message, reinterpret_cast<WPARAM>(dc),
                          reinterpret_cast<LPARAM>(control));
}

void frmMain::OnClose() {
    if (!m_events.Close(CloseReason::User)) return;
    // The dialog writes into this window, so it closes with it, as Cancel would.
    if (m_selectPath) m_selectPath->Unload();
    DestroyWindow(m_hwnd);
}

void frmMain::cmdSetPath_Click() {
    try {
        if (!selectPathDialog()) m_selectPath = std::make_unique<frmSelectPath>(*this);
        m_rotation.OpenAtBitmapFolder(*m_selectPath);
        // The user may have closed it while a message box was open.
        if (!selectPathDialog()) return;
        m_selectPath->Show();
    } catch (const RuntimeError& error) {
        m_rotation.ReportError(error, " (in cmdSetPath_Click)");
    }
}

void frmMain::CheckBoxMaybeChanged(CheckBox box) {
    int& last = m_lastValue[box == CheckBox::chkRandom ? 0 : 1];
    const int value = Value(box);
    if (value == last) return;
    last = value;
    if (box == CheckBox::chkRandom) {
        m_rotation.chkRandom_Click();
    } else {
        m_rotation.chkChangeOnLoad_Click();
    }
}

void frmMain::MinutesMaybeChanged() {
    std::string text = Text(TextBox::txtMinutes);
    if (text == m_lastMinutes) return;
    m_lastMinutes = std::move(text);
    m_rotation.txtMinutes_Change();
}

int frmMain::Value(CheckBox box) const {
    return SendMessageA(Control(IdOf(box)), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

void frmMain::SetValue(CheckBox box, int value) {
    SendMessageA(Control(IdOf(box)), BM_SETCHECK, value != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
    // The system tells of a click, not of the program's own change: run the handler here.
    CheckBoxMaybeChanged(box);
}

std::string frmMain::Text(TextBox box) const {
    return WindowText(Control(box == TextBox::txtMinutes ? txtMinutes : txtBitmapCaption));
}

void frmMain::SetText(TextBox box, const std::string& text) {
    if (box == TextBox::txtBitmapCaption) {
        SetWindowTextUtf8(Control(txtBitmapCaption), text);
        return;
    }
    if (Text(box) == text) return;
    SetWindowTextUtf8(Control(txtMinutes), text);
    // EN_CHANGE has run the handler already; this runs it where the system sent none.
    MinutesMaybeChanged();
}

void frmMain::SetCaption(Label label, const std::string& caption) {
    SetWindowTextUtf8(Control(label == Label::lblNextChange ? lblNextChange : lblCurrentPath),
                      caption);
}

void frmMain::SetTitle(const std::string& title) {
    SetWindowTextUtf8(m_hwnd, title);
}

void frmMain::Repaint() {
    RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void frmMain::MsgBox(const std::string& text) {
    // Once the window has gone (the session ended), nobody is there to read a box.
    if (m_events.unloaded()) {
        OutputDebugStringA(("Zorim: " + text + "\n").c_str());
        return;
    }
    const EventOrder::Waiting waiting(m_events, Wait::MessageBox);
    platform::windows::ShowMessage(m_hwnd, text);
}

}  // namespace zorim::app::windows

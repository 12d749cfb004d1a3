#include "frmMain.h"

#include "app/windows/frmSelectPath.h"
#include "platform/windows/message_box.h"

namespace zorim::app::windows {

namespace {

constexpr const char* kClassName = "ZorimMain";
constexpr UINT kTimerIntervalMs = 60'000;
// Posted to run the events that waited for a message box.
constexpr UINT kRunWaitingEvents = WM_APP + 1;

constexpr const char* kCredit = "Zorim 1.0 - by the Zorim developers";

// A fixed border, a minimise button and no maximise button.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kDarkRed = RGB(128, 0, 0);
constexpr COLORREF kCaptionBackground = RGB(224, 224, 224);
constexpr COLORREF kCaptionText = RGB(0, 0, 192);

MainControl IdOf(CheckBox box) {
    return box == CheckBox::chkRandom ? chkRandom : chkChangeOnLoad;
}

}  // namespace

frmMain::frmMain(platform::System& system, Ending ending)
    : m_ending(ending),
      m_rotation(system, *this),
      m_events(m_rotation, {.post = [this] { PostMessageA(m_hwnd, kRunWaitingEvents, 0, 0); },
                            .close = [this] { SendMessageA(m_hwnd, WM_CLOSE, 0, 0); },
                            .setPath = [this] { cmdSetPath_Click(); }}) {
    RegisterFormClass(kClassName, &frmMain::Procedure, kFormBackground);
    const RECT outer = m_form.OuterRect({1875, 4830, 6345, 2460}, kStyle);
    CreateTopLevel(kClassName, kDesignTitle, kStyle, outer);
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
    const auto create = [this](MainControl id, const char* windowClass, const std::string& text,
                               DWORD style, DWORD exStyle, Twips place,
                               Weight weight = Weight::Regular) {
        return m_form.Create(m_hwnd, windowClass, text, style, exStyle, place, id, weight);
    };
    // Created in the tab order; the labels take no focus.
    create(cmdNow, "BUTTON", "Change now!", BS_PUSHBUTTON | WS_TABSTOP, 0, {4800, 480, 1455, 375},
           Weight::Bold);
    create(txtMinutes, "EDIT", "10", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
           {2208, 120, 492, 288});
    create(chkChangeOnLoad, "BUTTON", "Change on load (program will close after 3 minutes)",
           BS_AUTOCHECKBOX | WS_TABSTOP, 0, {96, 480, 4404, 252});
    create(cmdSetPath, "BUTTON", "Set path...", BS_PUSHBUTTON | WS_TABSTOP, 0,
           {4800, 990, 1455, 375}, Weight::Bold);
    HWND random = create(chkRandom, "BUTTON", "Random change", BS_AUTOCHECKBOX | WS_TABSTOP, 0,
                         {96, 768, 1812, 252});
    SendMessageA(random, BM_SETCHECK, BST_CHECKED, 0);
    create(txtBitmapCaption, "EDIT", kCaptionHelpText,
           ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
           {96, 1440, 6156, 780});
    // Names are shown as they are: no "&" is read as a mnemonic.
    create(Label1_0, "STATIC", "Change wallpaper every", SS_NOPREFIX, 0, {105, 135, 2115, 255});
    create(Label1_1, "STATIC", "min.", SS_NOPREFIX, 0, {2784, 135, 1092, 252});
    create(lblNextChange, "STATIC", "-", SS_NOPREFIX, 0, {3450, 135, 2775, 210});
    create(lblCurrentPath, "STATIC", "-", SS_NOPREFIX, 0, {120, 1080, 4710, 255});
    create(Label2, "STATIC", kCredit, SS_NOPREFIX | SS_RIGHT, 0, {1152, 2232, 5088, 252});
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
            return OnControlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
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

LRESULT frmMain::OnControlColour(HDC dc, HWND control) {
    const int id = GetDlgCtrlID(control);
    if (id == txtBitmapCaption) {
        SetTextColor(dc, kCaptionText);
        SetBkColor(dc, kCaptionBackground);
        return reinterpret_cast<LRESULT>(BrushOf(kCaptionBackground));
    }
    if (id == txtMinutes)
        return DefWindowProcA(m_hwnd, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                              reinterpret_cast<LPARAM>(control));
    // Labels and check boxes stand on the window's grey.
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    if (id == lblCurrentPath) text = kGreen;
    if (id == Label2) text = kDarkRed;
    SetTextColor(dc, text);
    SetBkMode(dc, TRANSPARENT);
    SetBkColor(dc, kFormBackground);
    return reinterpret_cast<LRESULT>(BrushOf(kFormBackground));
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

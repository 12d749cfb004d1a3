#include "frmSelectPath.h"

#include "app/windows/frmMain.h"
#include "platform/windows/code_page.h"

namespace zorim::app::windows {

namespace pw = platform::windows;

namespace {

constexpr const char* kClassName = "ZorimSelectPath";
// A fixed border, no minimise and no maximise button.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

// Each control's id, by its name in the window's layout.
constexpr ControlId kIds[] = {
    {"ctrDrive", ctrDrive}, {"ctrDirectory", ctrDirectory},       {"cmdCancel", cmdCancel},
    {"cmdOK", cmdOK},       {"lblHowManyFiles", lblHowManyFiles},
};

}  // namespace

frmSelectPath::frmSelectPath(frmMain& main) : m_main(main) {
    const WindowLayout& layout = kSelectPathLayout;
    RegisterFormClass(kClassName, &frmSelectPath::Procedure, ToColorRef(layout.background));
    CreateTopLevel(kClassName, std::string(layout.title).c_str(), kStyle,
                   m_form.OuterRect(layout.inner, kStyle));
    m_form.AdoptDpiOf(m_hwnd, layout.inner);
    SendMessageA(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_form.Font(layout.weight)), FALSE);
    // A fresh dialog shows the program's current folder, and its drive, until a path is set.
    m_path = m_main.folders().CurrentFolder();
    CreateControls();
    FillDirectoryList();
    ShowDriveOf(m_path);
}

frmSelectPath::~frmSelectPath() {
    Unload();
}

void frmSelectPath::CreateControls() {
    // Created in the layout's order, which is the tab order, so that the drive list has the focus
    // first.
    for (const ControlLayout& control : kSelectPathLayout.controls) {
        m_form.Create(m_hwnd, control, IdOf(kIds, control.name));
    }
    StackLabels(m_hwnd, kSelectPathLayout, kIds);
    for (const std::string& drive : m_main.folders().Drives()) {
        SendMessageA(Control(ctrDrive), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive.c_str()));
    }
}

void frmSelectPath::FillDirectoryList() {
    // The folders from the root down to the one shown, each further in, then the folders
    // inside it, one step further still.
    m_entries.clear();
    std::vector<std::string> lines;
    std::string folder;
    std::size_t depth = 0;
    for (std::size_t begin = 0; begin < m_path.size();) {
        std::size_t end = m_path.find('\\', begin);
        if (end == std::string::npos) end = m_path.size();
        const std::string name = m_path.substr(begin, end - begin);
        if (folder.empty()) {
            folder = name + "\\";
        } else {
            folder += (folder.ends_with('\\') ? "" : "\\") + name;
        }
        m_entries.push_back(folder);
        lines.push_back(std::string(depth * 2, ' ') + (depth == 0 ? folder : name));
        ++depth;
        begin = end + 1;
    }
    const std::size_t shown = m_entries.size() - 1;
    for (const std::string& name : m_main.folders().SubFolders(m_path)) {
        m_entries.push_back(m_path + (m_path.ends_with('\\') ? "" : "\\") + name);
        lines.push_back(std::string(depth * 2, ' ') + name);
    }

    HWND list = Control(ctrDirectory);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& line : lines) {
        const std::string ansi = pw::ToAnsi(line);
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ansi.c_str()));
    }
    SendMessageA(list, LB_SETCURSEL, shown, 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void frmSelectPath::ShowDriveOf(const std::string& folder) {
    // The user may have closed the dialog while a message box was open.
    if (!loaded()) return;
    const std::string drive = m_main.folders().DriveOf(folder);
    SendMessageA(Control(ctrDrive), CB_SELECTSTRING, static_cast<WPARAM>(-1),
                 reinterpret_cast<LPARAM>(drive.c_str()));
}

void frmSelectPath::SetPath(const std::string& path) {
    m_path = m_main.folders().FullFolderPath(path);
    if (loaded()) FillDirectoryList();
}

void frmSelectPath::Show() {
    ShowWindow(m_hwnd, SW_SHOWNORMAL);
    SetForegroundWindow(m_hwnd);
    SetFocus(Control(ctrDrive));
}

void frmSelectPath::Unload() {
    if (m_hwnd) DestroyWindow(m_hwnd);
}

void frmSelectPath::ShowCount(const std::string& text, CountLook look) {
    m_countLook = look;
    HWND label = Control(lblHowManyFiles);
    SendMessageA(label, WM_SETFONT,
                 reinterpret_cast<WPARAM>(m_form.Font(CountStyleOf(look).weight)), FALSE);
    SetWindowTextUtf8(label, text);
    InvalidateRect(label, nullptr, TRUE);
}

LRESULT frmSelectPath::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                // Enter, Escape and a click on OK alike accept the folder shown.
                case IDOK:
                case IDCANCEL: cmdOK_Click(); break;
                case cmdCancel:
                    if (HIWORD(wParam) == BN_CLICKED) Unload();
                    break;
                case ctrDrive:
                    if (HIWORD(wParam) == CBN_SELCHANGE) ctrDrive_Change();
                    break;
                case ctrDirectory:
                    if (HIWORD(wParam) == LBN_DBLCLK) ctrDirectory_DoubleClick();
                    break;
                default: break;
            }
            return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
            return OnControlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        // Closing the window changes nothing, as Cancel.
        case WM_CLOSE: Unload(); return 0;
        // Moved to a monitor of another DPI, or the user changed its scale: laid out anew.
        case WM_DPICHANGED:
            m_form.Rescale(m_hwnd, kSelectPathLayout, kIds, HIWORD(wParam),
                           *reinterpret_cast<const RECT*>(lParam));
            return 0;
        default: return DefWindowProcA(m_hwnd, message, wParam, lParam);
    }
}

LRESULT frmSelectPath::OnControlColour(HDC dc, HWND control) {
    const WindowLayout& layout = kSelectPathLayout;
    const ControlLayout* drawn = LayoutOf(layout, kIds, GetDlgCtrlID(control));
    // The drop-down part of the drive list has an id of its own, and the drive list's colours.
    if (!drawn) drawn = FindControl(layout, "ctrDrive");
    // Until a count has set the count label's look, it is drawn as the layout says.
    std::optional<Rgb> text;
    if (drawn->name == "lblHowManyFiles" && m_countLook) text = CountStyleOf(*m_countLook).text;
    return reinterpret_cast<LRESULT>(ControlBrush(dc, *drawn, layout, text));
}

void frmSelectPath::ctrDirectory_DoubleClick() {
    const auto line = SendMessageA(Control(ctrDirectory), LB_GETCURSEL, 0, 0);
    if (line < 0 || static_cast<std::size_t>(line) >= m_entries.size()) return;
    m_main.rotation().ctrDirectory_DblClick(*this, m_entries[static_cast<std::size_t>(line)]);
}

void frmSelectPath::ctrDrive_Change() {
    HWND drives = Control(ctrDrive);
    const auto index = SendMessageA(drives, CB_GETCURSEL, 0, 0);
    if (index < 0) return;
    std::string drive(static_cast<std::size_t>(SendMessageA(drives, CB_GETLBTEXTLEN, index, 0)),
                      '\0');
    SendMessageA(drives, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(drive.data()));
    m_main.rotation().ctrDrive_Change(*this, drive);
}

void frmSelectPath::cmdOK_Click() {
    m_main.rotation().cmdOK_Click(*this);
    Unload();
}

}  // namespace zorim::app::windows

#include "frmSelectPath.h"

#include "app/windows/frmMain.h"
#include "platform/windows/code_page.h"
#include "platform/windows/folders.h"

namespace zorim::app::windows {

namespace pw = platform::windows;

namespace {

constexpr const char* kClassName = "ZorimSelectPath";
// A fixed border, no minimise and no maximise button.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

constexpr COLORREF kListBackground = RGB(192, 192, 192);
constexpr COLORREF kListText = RGB(0, 64, 0);
constexpr COLORREF kFoundText = RGB(0, 128, 0);
constexpr COLORREF kNoneFoundText = RGB(255, 0, 0);

// The lines of the drop-down part of the drive list, below its field.
constexpr int kDropDownTwips = 2400;

}  // namespace

frmSelectPath::frmSelectPath(frmMain& main) : m_main(main) {
    RegisterFormClass(kClassName, &frmSelectPath::Procedure, kFormBackground);
    const RECT outer = m_form.OuterRect({3165, 5400, 5910, 2655}, kStyle);
    CreateTopLevel(kClassName, "Please select the bitmap path:", kStyle, outer);
    SendMessageA(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_form.Font(Weight::Bold)), FALSE);
    // A fresh dialog shows the program's current folder, and its drive, until a path is set.
    m_path = pw::CurrentFolder();
    CreateControls();
    FillDirectoryList();
    ShowDriveOf(m_path);
}

frmSelectPath::~frmSelectPath() {
    Unload();
}

void frmSelectPath::CreateControls() {
    // Created in the tab order, so that the drive list has the focus first.
    HWND drives =
        m_form.Create(m_hwnd, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0,
                      {3072, 192, 2700, 315 + kDropDownTwips}, ctrDrive, Weight::Regular);
    for (const std::string& drive : pw::LogicalDrives()) {
        SendMessageA(drives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive.c_str()));
    }
    m_form.Create(m_hwnd, "LISTBOX", "",
                  LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0,
                  {192, 192, 2700, 1605}, ctrDirectory, Weight::Regular);
    m_form.Create(m_hwnd, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0,
                  {1248, 2112, 1356, 396}, cmdCancel, Weight::Bold);
    m_form.Create(m_hwnd, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {3360, 2112, 1356, 396},
                  cmdOK, Weight::Bold);
    m_form.Create(m_hwnd, "STATIC", "-", SS_NOPREFIX, 0, {3072, 1056, 2700, 492}, lblHowManyFiles,
                  Weight::Regular);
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
    for (const std::string& name : pw::SubFolders(m_path)) {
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
    const std::string drive = folder.substr(0, 3);
    SendMessageA(Control(ctrDrive), CB_SELECTSTRING, static_cast<WPARAM>(-1),
                 reinterpret_cast<LPARAM>(drive.c_str()));
}

void frmSelectPath::SetPath(const std::string& path) {
    const std::string folder = pw::FullFolderPath(path);
    if (folder == m_path) return;
    m_path = folder;
    FillDirectoryList();
    m_main.rotation().CountHowManyBitmaps(*this);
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
                 reinterpret_cast<WPARAM>(
                     m_form.Font(look == CountLook::NoneFound ? Weight::Bold : Weight::Regular)),
                 FALSE);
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
        default: return DefWindowProcA(m_hwnd, message, wParam, lParam);
    }
}

LRESULT frmSelectPath::OnControlColour(HDC dc, HWND control) {
    if (GetDlgCtrlID(control) == lblHowManyFiles) {
        COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
        if (m_countLook) text = *m_countLook == CountLook::Found ? kFoundText : kNoneFoundText;
        SetTextColor(dc, text);
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(BrushOf(kFormBackground));
    }
    // The two lists, the drop-down part of the drive list included.
    SetTextColor(dc, kListText);
    SetBkColor(dc, kListBackground);
    return reinterpret_cast<LRESULT>(BrushOf(kListBackground));
}

void frmSelectPath::ctrDirectory_DoubleClick() {
    const auto line = SendMessageA(Control(ctrDirectory), LB_GETCURSEL, 0, 0);
    if (line < 0 || static_cast<std::size_t>(line) >= m_entries.size()) return;
    try {
        SetPath(m_entries[static_cast<std::size_t>(line)]);
    } catch (const RuntimeError& error) {
        // The folder went away since the list was filled: show the list as it is now.
        m_main.MsgBox("Folder " + m_entries[static_cast<std::size_t>(line)] +
                      " cannot be opened: " + error.description() + ".");
        FillDirectoryList();
    }
}

void frmSelectPath::ctrDrive_Change() {
    HWND drives = Control(ctrDrive);
    const auto index = SendMessageA(drives, CB_GETCURSEL, 0, 0);
    if (index < 0) return;
    std::string drive(static_cast<std::size_t>(SendMessageA(drives, CB_GETLBTEXTLEN, index, 0)),
                      '\0');
    SendMessageA(drives, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(drive.data()));

    std::string problem = pw::DriveProblem(drive);
    if (problem.empty()) {
        try {
            SetPath(drive);
        } catch (const RuntimeError& error) {
            problem = error.description();
        }
    }
    if (!problem.empty()) {
        // The list cannot move there: say why, and show the drive of the folder shown again.
        m_main.MsgBox("Drive " + drive + " cannot be read: " + problem + ".");
        if (loaded()) ShowDriveOf(m_path);
        return;
    }
    Rotation& rotation = m_main.rotation();
    rotation.CountHowManyBitmaps(*this);
    rotation.ShowCurrentPath();
}

void frmSelectPath::cmdOK_Click() {
    m_main.rotation().cmdOK_Click(*this);
    Unload();
}

}  // namespace zorim::app::windows

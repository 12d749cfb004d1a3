#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/windows/form.h"
#include "app/windows/window.h"
#include "rotation/main_view.h"

namespace zorim::app::windows {

class frmMain;

// The controls of the folder dialog, by their ids. OK has the id of IDOK, so that Enter presses
// it; Escape comes as IDCANCEL, which presses OK too.
enum SelectPathControl : int {
    cmdOK = IDOK,
    ctrDrive = 200,
    ctrDirectory,
    cmdCancel,
    lblHowManyFiles,
};

// The bitmap folder dialog, in Win32: a list of the folders of the path shown and a drop-down
// list of the drives side by side, and the number of bitmaps in the folder shown. The window
// draws and forwards its events; the rotation logic decides what a folder opened, a drive picked
// and OK do, and counts. Modeless: the main window and its timer go on while it is open.
class frmSelectPath : public SelectPathView, public Window {
public:
    explicit frmSelectPath(frmMain& main);
    ~frmSelectPath() override;
    frmSelectPath(const frmSelectPath&) = delete;
    frmSelectPath& operator=(const frmSelectPath&) = delete;

    HWND Control(SelectPathControl id) const { return GetDlgItem(m_hwnd, id); }
    // False once OK, Cancel or closing the window has unloaded it.
    bool loaded() const { return m_hwnd != nullptr; }

    // Moves the directory list to the folder and reads it afresh. Raises 76 when the folder does
    // not exist, 71 when its drive is not ready.
    void SetPath(const std::string& path) override;
    void ShowDriveOf(const std::string& folder) override;
    void Show();
    void Unload();

    // SelectPathView
    std::string DirectoryPath() const override { return m_path; }
    void ShowCount(const std::string& text, CountLook look) override;

private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    void CreateControls();
    void FillDirectoryList();
    LRESULT OnControlColour(HDC dc, HWND control);

    void ctrDirectory_DoubleClick();
    void ctrDrive_Change();
    void cmdOK_Click();

    frmMain& m_main;
    Form m_form;
    std::string m_path;
    std::vector<std::string> m_entries;  // the folder of each line of the directory list
    std::optional<CountLook> m_countLook;
};

}  // namespace zorim::app::windows

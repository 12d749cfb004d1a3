// The folder dialog's decisions: the folder it opens at, a folder opened, a drive picked, the
// count of the folder shown and OK's new bitmap folder.

#include "rotation/rotation.h"

namespace zorim {

namespace {

// A folder path ending with exactly one separator: a root has it already.
std::string WithSeparator(const std::string& folder, const std::string& separator) {
    return folder.ends_with(separator) ? folder : folder + separator;
}

}  // namespace

void Rotation::CountHowManyBitmaps(SelectPathView& dialog) {
    try {
        const std::string pattern =
            WithSeparator(dialog.DirectoryPath(), m_system.PathSeparator()) + "*.bmp";

        // The counter ends one above the number of names, so 32,767 names overflow it.
        std::string name = m_system.Dir(pattern);
        Int16 counter = 0;
        if (!name.empty()) {
            counter = 1;
            while (!name.empty()) {
                name = m_system.Dir();
                counter += 1;
            }
        }

        if (counter == Int16(0)) {
            dialog.ShowCount("No bitmap found!", CountLook::NoneFound);
        } else {
            dialog.ShowCount(Str(counter - 1) + " bitmaps found.", CountLook::Found);
        }
    } catch (const RuntimeError& error) {
        ReportError(error, " (in CountHowManyBitmaps)");
    }
}

void Rotation::ShowFolder(SelectPathView& dialog, const std::string& folder) {
    const std::string before = dialog.DirectoryPath();
    dialog.SetPath(folder);
    if (dialog.DirectoryPath() != before) CountHowManyBitmaps(dialog);
}

void Rotation::ctrDirectory_Change(SelectPathView& dialog) {
    CountHowManyBitmaps(dialog);
}

void Rotation::ctrDirectory_DblClick(SelectPathView& dialog, const std::string& folder) {
    try {
        ShowFolder(dialog, folder);
    } catch (const RuntimeError& error) {
        m_view.MsgBox("Folder " + folder + " cannot be opened: " + error.description() + ".");
        try {
            dialog.SetPath(dialog.DirectoryPath());
        } catch (const RuntimeError&) {
            // The folder shown has gone too: the list stays as it is, and the next opening says
            // so.
        }
    }
}

void Rotation::ctrDrive_Change(SelectPathView& dialog, const std::string& drive) {
    std::string problem = m_system.folders().DriveProblem(drive);
    if (problem.empty()) {
        try {
            ShowFolder(dialog, drive);
        } catch (const RuntimeError& error) {
            problem = error.description();
        }
    }
    if (!problem.empty()) {
        // The list cannot move there: the drive list shows the drive of the folder shown again.
        m_view.MsgBox("Drive " + drive + " cannot be read: " + problem + ".");
        dialog.ShowDriveOf(dialog.DirectoryPath());
        return;
    }
    CountHowManyBitmaps(dialog);
    ShowCurrentPath();
}

void Rotation::OpenAtBitmapFolder(SelectPathView& dialog) {
    const std::string path = m_state.settings.BitmapPath.get();
    try {
        ShowFolder(dialog, path);
    } catch (const RuntimeError& error) {
        if (error.is(ErrorNumber::PathNotFound)) {
            m_view.MsgBox("Path " + path + " not found. The current directory will be used.");
        } else {
            ReportError(error, " (in cmdSetPath_Click)");
        }
    }
}

void Rotation::cmdOK_Click(const SelectPathView& dialog) {
    // The count is not consulted: a folder without bitmaps is accepted, and the next change
    // says so. Nothing reaches the settings file before the window closes.
    m_state.settings.BitmapPath = WithSeparator(dialog.DirectoryPath(), m_system.PathSeparator());
    ShowCurrentPath();
}

void Rotation::ShowCurrentPath() {
    m_view.SetCaption(Label::lblCurrentPath, "Current path: " + m_state.settings.BitmapPath.get());
}

}  // namespace zorim

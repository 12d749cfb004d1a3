// The folder dialog's decisions: the folder it opens at, the count of the folder shown and OK's
// new bitmap folder.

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

void Rotation::OpenAtBitmapFolder(SelectPathView& dialog) {
    const std::string path = m_state.settings.BitmapPath.get();
    try {
        dialog.SetPath(path);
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

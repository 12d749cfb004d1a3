#pragma once

#include <QComboBox>
#include <string>
#include <vector>

namespace zorim::platform {
class Folders;
}

namespace zorim::app {

// A drop-down list of the drives: the mounted file systems a user would pick, each named by its
// mount path, which a DirectoryList takes as a path. Change is emitted when the user picks
// another drive, never when the program selects one. The list is read again each time it drops
// down, so that media plugged in meanwhile appear.
class DriveList : public QComboBox {
    Q_OBJECT

public:
    // Empty until it is given its folders.
    explicit DriveList(QWidget* parent = nullptr);

    // The list reads the drives through `folders`, and shows the drive of the current directory.
    void SetFolders(platform::Folders& folders);

    // The selected drive's mount path.
    std::string Drive() const;
    const std::vector<std::string>& Drives() const { return m_drives; }

    // Reads the drives again, keeping the selected one when it is still among them and otherwise
    // selecting the one that holds it. Emits no Change.
    void Refresh();

    // Selects the drive that holds the folder, without emitting Change.
    void ShowDriveOf(const std::string& folder);

    void showPopup() override;

signals:
    void Change();

private:
    platform::Folders* m_folders = nullptr;
    std::vector<std::string> m_drives;
};

}  // namespace zorim::app

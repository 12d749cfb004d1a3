#pragma once

#include <QComboBox>
#include <string>
#include <vector>

namespace zorim::app {

// A drop-down list of the drives: the mounted file systems a user would pick, each named by its
// mount path, which a DirectoryList takes as a path. Change is emitted when the user picks
// another drive, never when the program selects one. The list is read again each time it drops
// down, so that media plugged in meanwhile appear.
class DriveList : public QComboBox {
    Q_OBJECT

public:
    // The list holds the mounted drives, on the drive of the current directory.
    explicit DriveList(QWidget* parent = nullptr);

    // The selected drive's mount path.
    std::string Drive() const;

    // Replaces the drives, keeping the selected one when it is still among them and otherwise
    // selecting the one that holds it. Emits no Change.
    void SetDrives(const std::vector<std::string>& drives);
    const std::vector<std::string>& Drives() const { return m_drives; }

    // Selects the drive that holds the folder, without emitting Change.
    void ShowDriveOf(const std::string& folder);

    void showPopup() override;

signals:
    void Change();

private:
    std::vector<std::string> m_drives;
};

}  // namespace zorim::app

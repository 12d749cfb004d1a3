/*
 * Keeps m_drives in step with the combo box's items, index for index, so that Drive() can map the
 * current index back to a mount path as bytes. Refresh rebuilds both from the folder services, and
 * showPopup calls it before each drop-down. Every selection the code makes happens under a
 * QSignalBlocker, so Change comes only from the user.
 */
#include "drive_list.h"

#include <QFile>
#include <QSignalBlocker>
#include <algorithm>

#include "platform/folders.h"

namespace zorim::app {

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The program selects drives with this signal blocked, so only the user's choice gets here.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { emit Change(); });
}

void DriveList::SetFolders(platform::Folders& folders) {
    m_folders = &folders;
    Refresh();
    ShowDriveOf(m_folders->CurrentFolder());
}

std::string DriveList::Drive() const {
    const int index = currentIndex();
    // An index of -1, as before the first fill, gives "/".
    return index >= 0 && index < static_cast<int>(m_drives.size()) ? m_drives[index] : "/";
}

void DriveList::Refresh() {
    if (m_folders == nullptr) return;
    // Read before clear() resets the selection. On the first fill there is nothing selected yet,
    // so the drive of "/" is chosen.
    const std::string selected = m_drives.empty() ? std::string() : Drive();
    const QSignalBlocker blocker(this);
    m_drives = m_folders->Drives();
    if (m_drives.empty()) m_drives.push_back("/");
    clear();
    for (const std::string& drive : m_drives) {
        addItem(QFile::decodeName(QByteArray::fromStdString(drive)));
    }
    ShowDriveOf(selected.empty() ? "/" : selected);
}

void DriveList::ShowDriveOf(const std::string& folder) {
    if (m_folders == nullptr) return;
    const std::string drive = m_folders->DriveOf(folder);
    const auto found = std::find(m_drives.begin(), m_drives.end(), drive);
    const QSignalBlocker blocker(this);
    // A drive not among the list falls back to the first item.
    setCurrentIndex(found == m_drives.end() ? 0 : static_cast<int>(found - m_drives.begin()));
}

void DriveList::showPopup() {
    Refresh();
    QComboBox::showPopup();
}

}  // namespace zorim::app

#include "drive_list.h"

#include <QFile>
#include <QSignalBlocker>
#include <algorithm>
#include <filesystem>

#include "platform/posix/drives.h"

namespace zorim::app {

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    SetDrives(platform::MountedDrives());
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    ShowDriveOf(error ? std::string("/") : current.native());

    // The program selects drives with this signal blocked, so only the user's choice gets here.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { emit Change(); });
}

std::string DriveList::Drive() const {
    const int index = currentIndex();
    return index >= 0 && index < static_cast<int>(m_drives.size()) ? m_drives[index] : "/";
}

void DriveList::SetDrives(const std::vector<std::string>& drives) {
    const std::string selected = m_drives.empty() ? std::string() : Drive();
    const QSignalBlocker blocker(this);
    m_drives = drives;
    if (m_drives.empty()) m_drives.push_back("/");
    clear();
    for (const std::string& drive : m_drives) {
        addItem(QFile::decodeName(QByteArray::fromStdString(drive)));
    }
    ShowDriveOf(selected.empty() ? "/" : selected);
}

void DriveList::ShowDriveOf(const std::string& folder) {
    const std::string drive = platform::DriveOf(folder, m_drives);
    const auto found = std::find(m_drives.begin(), m_drives.end(), drive);
    const QSignalBlocker blocker(this);
    setCurrentIndex(found == m_drives.end() ? 0 : static_cast<int>(found - m_drives.begin()));
}

void DriveList::showPopup() {
    SetDrives(platform::MountedDrives());
    QComboBox::showPopup();
}

}  // namespace zorim::app

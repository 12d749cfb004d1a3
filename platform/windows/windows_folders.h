#pragma once

#include <string>
#include <vector>

#include "platform/folders.h"

// Folders and drives for the folder dialog.
namespace zorim::platform::windows {

// The program's current folder, as a full path.
std::string CurrentFolder();

// The folder as a full path: a drive's root with its backslash ("c:\"), any other folder
// without one. Raises 76 when it is no folder, 71 when its drive is not ready.
std::string FullFolderPath(const std::string& path);

// The folders inside the folder, sorted without regard to case; hidden and system folders
// are left out as Explorer leaves them out.
std::vector<std::string> SubFolders(const std::string& folder);

// The drives, as GetLogicalDriveStringsA names them: "a:\", "c:\", ... in lower case.
std::vector<std::string> LogicalDrives();

// Why the drive cannot be read ("The device is not ready" for an empty card reader or disc
// drive), or the empty text when it can.
std::string DriveProblem(const std::string& drive);

// The folders and drives above, for the folder dialog's logic; a drive is the first three
// characters of a full path ("c:\").
class WindowsFolders : public Folders {
public:
    std::string CurrentFolder() override { return windows::CurrentFolder(); }
    std::string FullFolderPath(const std::string& path) override {
        return windows::FullFolderPath(path);
    }
    std::vector<std::string> SubFolders(const std::string& folder) override {
        return windows::SubFolders(folder);
    }
    std::vector<std::string> Drives() override { return LogicalDrives(); }
    std::string DriveOf(const std::string& folder) override;
    std::string DriveProblem(const std::string& drive) override {
        return windows::DriveProblem(drive);
    }
};

}  // namespace zorim::platform::windows

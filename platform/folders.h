#pragma once

#include <string>
#include <vector>

namespace zorim::platform {

// The folders and drives of the folder dialog, as each system names them: one rule for both
// windows, whatever toolkit draws the lists.
class Folders {
public:
    virtual ~Folders() = default;

    // The program's current folder, as a full path.
    virtual std::string CurrentFolder() = 0;
    // The folder as a full path: a root ("/", "c:\") with its separator, any other folder
    // without one. Raises 76 when it is no folder (or is gone), 71 when its drive is not ready.
    virtual std::string FullFolderPath(const std::string& path) = 0;
    // The folders inside the folder that a user would pick, sorted without regard to letter case;
    // hidden folders are left out. None when the folder cannot be read.
    virtual std::vector<std::string> SubFolders(const std::string& folder) = 0;
    // The drives, in the order the drive list shows them.
    virtual std::vector<std::string> Drives() = 0;
    // The drive that holds the folder.
    virtual std::string DriveOf(const std::string& folder) = 0;
    // Why the drive cannot be read, in the system's words, or the empty text when it can.
    virtual std::string DriveProblem(const std::string& drive) = 0;
};

}  // namespace zorim::platform

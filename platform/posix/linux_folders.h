#pragma once

#include "platform/folders.h"

namespace zorim::platform {

// Folders on Linux: the drives are the mounted file systems a user would pick (drives.h), and a
// folder whose name starts with a dot is hidden.
class LinuxFolders : public Folders {
public:
    std::string CurrentFolder() override;
    std::string FullFolderPath(const std::string& path) override;
    std::vector<std::string> SubFolders(const std::string& folder) override;
    std::vector<std::string> Drives() override;
    std::string DriveOf(const std::string& folder) override;
    std::string DriveProblem(const std::string& drive) override;
};

}  // namespace zorim::platform

/*
 * Lists and checks folders with std::filesystem for the folder dialog. It raises PathNotFound for
 * a folder that cannot be used, and it reads the mount table afresh on every drive query.
 */
#include "linux_folders.h"

#include <algorithm>
#include <filesystem>

#include "drives.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace zorim::platform {

namespace fs = std::filesystem;

std::string LinuxFolders::CurrentFolder() {
    std::error_code error;
    const fs::path current = fs::current_path(error);
    // The current folder may have been removed under the program.
    return error ? std::string("/") : current.native();
}

std::string LinuxFolders::FullFolderPath(const std::string& path) {
    fs::path full(path);
    if (full.is_relative()) {
        std::error_code error;
        const fs::path current = fs::current_path(error);
        // The current folder may have been removed, so a relative path has nothing to rest on.
        if (error) Raise(ErrorNumber::PathNotFound);
        full = current / full;
    }
    // lexically_normal drops "." and ".." without touching the disk. The loop strips trailing
    // separators ("/usr/share/" becomes "/usr/share") but keeps a lone "/".
    std::string text = full.lexically_normal().native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    std::error_code error;
    if (!fs::is_directory(text, error)) Raise(ErrorNumber::PathNotFound);
    return text;
}

std::vector<std::string> LinuxFolders::SubFolders(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // An error while iterating ends the listing, and the names found so far are still returned.
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().native();
        std::error_code typeError;
        // An entry whose type cannot be read counts as not a folder and is skipped.
        if (name.starts_with('.') || !it->is_directory(typeError)) continue;
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    return names;
}

std::vector<std::string> LinuxFolders::Drives() {
    return MountedDrives();
}

std::string LinuxFolders::DriveOf(const std::string& folder) {
    // MountedDrives is read again on each call, so newly mounted media are seen.
    return platform::DriveOf(folder, MountedDrives());
}

std::string LinuxFolders::DriveProblem(const std::string& drive) {
    return platform::DriveProblem(drive);
}

}  // namespace zorim::platform

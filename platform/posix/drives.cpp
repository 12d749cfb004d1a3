#include "drives.h"

#include <dirent.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zorim::platform {

namespace {

// File systems that hold no user's files: the kernel's views of itself, memory-backed scratch
// space, and the read-only images that snaps and live systems mount.
constexpr std::array<std::string_view, 29> kPseudoTypes = {
    "autofs",     "binder",      "binfmt_misc", "bpf",       "cgroup",   "cgroup2",
    "configfs",   "debugfs",     "devpts",      "devtmpfs",  "efivarfs", "fuse.gvfsd-fuse",
    "fuse.lxcfs", "fuse.portal", "fusectl",     "hugetlbfs", "mqueue",   "nfsd",
    "nsfs",       "overlay",     "proc",        "pstore",    "ramfs",    "rpc_pipefs",
    "securityfs", "selinuxfs",   "squashfs",    "sysfs",     "tmpfs"};

// Mounts under these folders belong to the system, not to the user.
constexpr std::array<std::string_view, 8> kSystemFolders = {
    "/boot", "/dev", "/proc", "/run", "/snap", "/sys", "/var/lib/snapd", "/var/snap"};

bool IsPseudoType(std::string_view type) {
    return std::find(kPseudoTypes.begin(), kPseudoTypes.end(), type) != kPseudoTypes.end();
}

// True when `path` is `folder` or lies inside it, by whole names.
bool LiesIn(std::string_view path, std::string_view folder) {
    if (folder == "/") return !path.empty() && path.front() == '/';
    return path.substr(0, folder.size()) == folder &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

bool InSystemFolder(std::string_view path) {
    if (LiesIn(path, "/run/media")) return false;
    return std::any_of(kSystemFolders.begin(), kSystemFolders.end(),
                       [path](std::string_view folder) { return LiesIn(path, folder); });
}

bool HasHiddenName(std::string_view path) {
    return path.find("/.") != std::string_view::npos;
}

// The kernel writes blanks, tabs, line ends and backslashes of a mount path as \ and three
// octal digits.
std::string Unescape(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(line.find(' ', start), line.size());
        fields.push_back(line.substr(start, end - start));
        at = end;
    }
    return fields;
}

}  // namespace

std::vector<std::string> DrivesFromMountInfo(std::string_view mountinfo) {
    std::vector<std::string> drives{"/"};
    std::size_t at = 0;
    while (at < mountinfo.size()) {
        const std::size_t end = std::min(mountinfo.find('\n', at), mountinfo.size());
        const std::vector<std::string_view> fields = Fields(mountinfo.substr(at, end - at));
        at = end + 1;

        // id, parent, device, root, mount path, options, optional tags..., "-", type, source, ...
        const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
        if (dash == fields.end() || dash + 1 == fields.end() || dash - fields.begin() < 6) continue;
        const std::string path = Unescape(fields[4]);
        if (path.empty() || path.front() != '/' || path == "/") continue;
        if (IsPseudoType(*(dash + 1)) || InSystemFolder(path) || HasHiddenName(path)) continue;
        if (std::find(drives.begin(), drives.end(), path) == drives.end()) drives.push_back(path);
    }
    std::sort(drives.begin() + 1, drives.end());
    return drives;
}

std::vector<std::string> MountedDrives() {
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::string> drives = DrivesFromMountInfo(text.str());
    // A container mounts single files (/etc/hosts and the like); only folders are drives.
    std::erase_if(drives, [](const std::string& path) {
        std::error_code error;
        return path != "/" && !std::filesystem::is_directory(path, error);
    });
    return drives;
}

std::string DriveOf(const std::string& folder, const std::vector<std::string>& drives) {
    const std::string* best = nullptr;
    for (const std::string& drive : drives) {
        if (LiesIn(folder, drive) && (best == nullptr || drive.size() > best->size())) {
            best = &drive;
        }
    }
    if (best != nullptr) return *best;
    return drives.empty() ? std::string("/") : drives.front();
}

std::string DriveProblem(const std::string& drive) {
    DIR* dir = ::opendir(drive.c_str());
    if (dir == nullptr) return std::strerror(errno);
    ::closedir(dir);
    return {};
}

}  // namespace zorim::platform

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorim::platform {

// The drives of the folder dialog: the mounted file systems a user would keep pictures on,
// each named by its mount path. The root always comes first; then the mounts of real disks,
// removable media and network shares, sorted by path. Kernel and pseudo file systems (/proc,
// /sys, /dev, tmpfs, cgroups, ...), snap and other image loops, /boot, the private mounts under
// /run (removable media under /run/media excepted) and mounts inside hidden folders are left out:
// they are reachable through the folders all the same, but nobody picks them as a drive.
std::vector<std::string> MountedDrives();

// The drives that the text of /proc/self/mountinfo describes, by the rules above. Mount paths
// are unescaped (\040 is a blank); a path mounted over twice is listed once.
std::vector<std::string> DrivesFromMountInfo(std::string_view mountinfo);

// The drive that holds the folder: the longest drive path that the folder lies in (whole names
// only: /media/usb does not hold /media/usb2), else the first drive, else "/".
std::string DriveOf(const std::string& folder, const std::vector<std::string>& drives);

// Why the drive cannot be read (the system's reason, "Permission denied" and the like), or the
// empty text when its folder can be opened.
std::string DriveProblem(const std::string& drive);

}  // namespace zorim::platform

#include <gtest/gtest.h>

#include "platform/posix/drives.h"
#include "support/sandbox.h"

namespace zorim::platform {
namespace {

using Drives = std::vector<std::string>;

// A desktop machine's mounts as the kernel lists them, with the usual system noise around the
// disks a user keeps pictures on.
constexpr const char* kDesktopMounts =
    "22 28 0:21 / /sys rw,nosuid shared:7 - sysfs sysfs rw\n"
    "23 28 0:22 / /proc rw,nosuid shared:13 - proc proc rw\n"
    "24 28 0:5 / /dev rw,nosuid shared:2 - devtmpfs udev rw,size=8M\n"
    "26 28 0:24 / /run rw,nosuid shared:5 - tmpfs tmpfs rw,mode=755\n"
    "28 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "30 22 0:27 / /sys/fs/cgroup rw shared:9 - cgroup2 cgroup2 rw\n"
    "45 28 7:1 / /snap/core22/1380 ro,nodev shared:25 - squashfs /dev/loop1 ro\n"
    "50 28 8:1 / /boot/efi rw,relatime shared:30 - vfat /dev/sda1 rw\n"
    "51 28 8:3 / /home rw,relatime shared:31 - ext4 /dev/sda3 rw\n"
    "52 28 0:30 / /tmp rw shared:32 - tmpfs tmpfs rw\n"
    "60 26 0:50 / /run/user/1000 rw shared:40 - tmpfs tmpfs rw,mode=700\n"
    "61 60 0:51 / /run/user/1000/gvfs rw shared:41 - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "70 28 8:17 / /media/ann/My\\040Photos rw,nosuid shared:50 - vfat /dev/sdb1 rw\n"
    "71 26 8:33 / /run/media/ann/CARD rw,nosuid shared:51 - exfat /dev/sdc1 rw\n"
    "72 28 0:60 / /mnt/nas rw shared:52 - nfs4 nas:/export rw\n"
    "73 28 0:61 / /mnt/share rw shared:53 - cifs //srv/pics rw\n"
    "74 51 0:62 / /home/ann/remote rw shared:54 - fuse.sshfs ann@box: rw\n"
    "75 51 0:63 / /home/ann/.cache/doc rw shared:55 - fuse.portal portal rw\n"
    "76 51 0:64 / /home/ann/.local/mnt rw shared:56 - ext4 /dev/sdd1 rw\n"
    "77 28 8:3 /ann/pics /mnt/pics rw shared:31 - ext4 /dev/sda3 rw\n"
    "78 28 8:49 / /mnt/nas rw shared:57 - ext4 /dev/sde1 rw\n";

TEST(DrivesTest, KeepsTheRootAndTheDisksAUserWouldPick) {
    EXPECT_EQ(DrivesFromMountInfo(kDesktopMounts),
              (Drives{"/", "/home", "/home/ann/remote", "/media/ann/My Photos", "/mnt/nas",
                      "/mnt/pics", "/mnt/share", "/run/media/ann/CARD"}));
}

TEST(DrivesTest, OddLinesAndEscapesDoNotUpsetTheList) {
    struct Case {
        const char* mountinfo;
        Drives drives;
    };
    const Case cases[] = {
        {"", {"/"}},
        // The root listed by the kernel or not, it comes once and first.
        {"1 0 8:1 / / rw - ext4 /dev/sda1 rw\n1 0 8:1 / / rw - btrfs /dev/sda1 rw", {"/"}},
        // A tab, a line end and a backslash in a mount path; a lone backslash stays as it is.
        {"5 1 8:1 / /mnt/a\\011b\\012c\\134d rw - ext4 x rw\n"
         "6 1 8:2 / /mnt/e\\f rw - ext4 y rw\n",
         {"/", "/mnt/a\tb\nc\\d", "/mnt/e\\f"}},
        // Optional tags before the dash; a truncated line and one without a dash are skipped.
        {"7 1 8:1 / /data rw shared:1 master:2 propagate_from:3 - xfs /dev/sdb rw\n"
         "8 1 8:1 / /half\n"
         "9 1 8:1 / /nodash rw xfs /dev/sdc rw\n",
         {"/", "/data"}},
        // Whole names only: /runner and /devices are not under /run and /dev.
        {"10 1 8:1 / /runner rw - ext4 a rw\n11 1 8:2 / /devices rw - ext4 b rw\n",
         {"/", "/devices", "/runner"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mountinfo);
        EXPECT_EQ(DrivesFromMountInfo(c.mountinfo), c.drives);
    }
}

TEST(DrivesTest, DriveOfTakesTheLongestDriveThatHoldsTheFolder) {
    const Drives drives{"/", "/media/usb", "/media/usb/inner", "/home"};
    struct Case {
        const char* folder;
        const char* drive;
    };
    const Case cases[] = {
        {"/", "/"},
        {"/etc", "/"},
        {"/home", "/home"},
        {"/home/ann/Pictures", "/home"},
        {"/media/usb2/x", "/"},
        {"/media/usb", "/media/usb"},
        {"/media/usb/inner/deep", "/media/usb/inner"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DriveOf(c.folder, drives), c.drive) << c.folder;
    }
    EXPECT_EQ(DriveOf("/x", {}), "/");
    EXPECT_EQ(DriveOf("/x", {"/home"}), "/home");  // no drive holds it: the first one
}

TEST(DrivesTest, ThisMachinesDrivesStartAtTheRootAndHoldNoSystemMounts) {
    const Drives drives = MountedDrives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.front(), "/");
    for (const std::string& drive : drives) {
        for (const char* system : {"/proc", "/sys", "/dev"}) {
            EXPECT_NE(drive.rfind(system, 0), 0u) << drive;
        }
    }
}

TEST(DrivesTest, DriveProblemNamesWhyADriveCannotBeRead) {
    test::TempDir dir;
    EXPECT_EQ(DriveProblem(dir.path().string()), "");
    EXPECT_EQ(DriveProblem((dir.path() / "gone").string()), "No such file or directory");
    test::WriteFile(dir.path() / "file", "x");
    EXPECT_EQ(DriveProblem((dir.path() / "file").string()), "Not a directory");
}

}  // namespace
}  // namespace zorim::platform

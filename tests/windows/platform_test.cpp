// The Windows services against the real calls: the profile API, the wallpaper, the directory
// search and the drives of the Wine prefix that the test command made for this run.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/errors.h"
#include "platform/windows/windows_folders.h"
#include "platform/windows/windows_system.h"
#include "support.h"

namespace zorim::windows_test {
namespace {

using platform::windows::WindowsSystem;
namespace pw = platform::windows;

constexpr const char* kFile = "ZorimPlatformTest.INI";

class ProfileTest : public testing::Test {
protected:
    void SetUp() override { RemoveProfileFile(kFile); }
    void TearDown() override { RemoveProfileFile(kFile); }
    static std::string InWindowsFolder() { return WindowsFolder() + "\\" + kFile; }
    static std::string InVirtualStore() { return VirtualStoreFolder() + "\\" + kFile; }

    WindowsSystem system;
};

TEST_F(ProfileTest, SettingsRoundTripThroughTheWindowsFolder) {
    // A folder name outside ASCII crosses the ANSI calls in the system's code page and comes
    // back as the same UTF-8; a text longer than the 255-character buffer comes back whole.
    const std::string folder = "d:\\Bilder\\\xC3\x89t\xC3\xA9\\";
    const std::string longText(300, 'x');
    const auto result = system.WritePrivateProfileStrings("Settings",
                                                          {{"BitmapPath", folder},
                                                           {"ChangeOnLoad", "-1"},
                                                           {"ChangingInterval", "60"},
                                                           {"Long", longText}},
                                                          kFile);
    EXPECT_TRUE(result.ok()) << result.reason;
    EXPECT_EQ(result.file, InWindowsFolder());
    ASSERT_TRUE(std::filesystem::exists(InWindowsFolder()));

    EXPECT_EQ(system.GetPrivateProfileStringA("Settings", "BitmapPath", "c:\\", kFile), folder);
    EXPECT_EQ(system.GetPrivateProfileStringA("settings", "LONG", "", kFile), longText);
    EXPECT_EQ(system.GetPrivateProfileIntA("Settings", "ChangeOnLoad", 0, kFile), -1);
    EXPECT_EQ(system.GetPrivateProfileIntA("Settings", "ChangingInterval", 1, kFile), 60);
    EXPECT_EQ(system.GetPrivateProfileIntA("Settings", "RandomChange", -1, kFile), -1);
    EXPECT_EQ(system.GetPrivateProfileStringA("Settings", "Missing", "c:\\", kFile), "c:\\");
}

TEST_F(ProfileTest, RefusedWriteSaysWhy) {
    // A folder in the file's place: the system refuses every key, and the reason is the system's.
    std::filesystem::create_directory(InWindowsFolder());
    const auto result = system.WritePrivateProfileStrings("Settings", {{"a", "1"}}, kFile);
    EXPECT_FALSE(result.ok());
    std::filesystem::remove(InWindowsFolder());
}

TEST_F(ProfileTest, ReadOnlyWindowsFolderFileSendsTheWriteToVirtualStore) {
    // As Windows does for a 32-bit program that may not write the file: the old file is copied
    // to VirtualStore with its other keys, written there, read back from there, and the
    // Windows folder's file is left as it was.
    const std::string old = "[Settings]\r\nBitmapPath=c:\\old\\\r\nOther=kept\r\n";
    WriteFile(InWindowsFolder(), old);
    SetReadOnly(InWindowsFolder(), true);

    const auto result =
        system.WritePrivateProfileStrings("Settings", {{"BitmapPath", "d:\\new\\"}}, kFile);
    EXPECT_TRUE(result.ok()) << result.reason;
    EXPECT_EQ(result.file, InVirtualStore());
    ASSERT_TRUE(std::filesystem::exists(InVirtualStore()));
    EXPECT_FALSE(IsReadOnly(InVirtualStore()));
    EXPECT_EQ(system.GetPrivateProfileStringA("Settings", "BitmapPath", "", kFile), "d:\\new\\");
    EXPECT_EQ(system.GetPrivateProfileStringA("Settings", "Other", "", kFile), "kept");

    // Once there, the copy is the file: the next write goes to it as well, whatever the
    // Windows folder's file allows.
    SetReadOnly(InWindowsFolder(), false);
    EXPECT_EQ(system.WritePrivateProfileStrings("Settings", {{"a", "1"}}, kFile).file,
              InVirtualStore());
    EXPECT_EQ(system.GetPrivateProfileIntA("Settings", "a", 0, kFile), 1);
    std::ifstream original(InWindowsFolder(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(original), {}), old);
}

TEST_F(ProfileTest, VirtualStoreCopyIsReadInsteadOfTheWindowsFolders) {
    WriteFile(InWindowsFolder(), "[Settings]\r\nChangingInterval=60\r\nOnlyHere=1\r\n");
    EXPECT_EQ(system.GetPrivateProfileIntA("Settings", "ChangingInterval", 0, kFile), 60);

    std::filesystem::create_directories(VirtualStoreFolder());
    WriteFile(InVirtualStore(), "[Settings]\r\nChangingInterval=5\r\n");
    EXPECT_EQ(system.GetPrivateProfileIntA("Settings", "ChangingInterval", 0, kFile), 5);
    EXPECT_EQ(system.GetPrivateProfileStringA("Settings", "OnlyHere", "none", kFile), "none");
}

TEST(WallpaperTest, SetThroughTheSystemAndReadBackFromItsProfile) {
    TempFolder folder;
    const std::string bitmap = folder / "Sea.bmp";
    WriteBitmap(bitmap);
    WindowsSystem system;
    EXPECT_NE(
        system.SystemParametersInfoA(platform::SPI_SETDESKWALLPAPER, 0, bitmap,
                                     platform::SPIF_UPDATEINIFILE | platform::SPIF_SENDCHANGE),
        0);
    EXPECT_EQ(system.GetProfileStringA("Desktop", "Wallpaper", "NoWallPaper"), bitmap);
    EXPECT_EQ(system.GetProfileStringA("Desktop", "NoSuchKey", "NoWallPaper"), "NoWallPaper");
}

TEST(WallpaperTest, OnlyDriveCIsTheSystemsOwn) {
    WindowsSystem system;
    EXPECT_TRUE(system.IsSystemWallpaper("C:\\Windows\\web.bmp"));
    EXPECT_TRUE(system.IsSystemWallpaper("c:\\x.bmp"));
    EXPECT_FALSE(system.IsSystemWallpaper("D:\\Pictures\\Sea.bmp"));
    EXPECT_FALSE(system.IsSystemWallpaper(""));
    EXPECT_FALSE(system.IsSystemWallpaper("NoWallPaper"));
}

std::vector<std::string> Listing(WindowsSystem& system, const std::string& pattern) {
    std::vector<std::string> names;
    for (std::string name = system.Dir(pattern); !name.empty(); name = system.Dir()) {
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DirectorySearchTest, OnlyRegularFilesWhoseLongNameMatches) {
    // "a.bmpx" has the short name A~1.BMP, and a folder may be called "x.bmp": the system's
    // own matching finds both.
    TempFolder folder;
    for (const char* name : {"a.bmp", "B.BMP", "a.bmpx", "long name.bmp", "c.bmp.txt"}) {
        WriteFile(folder / name, "x");
    }
    MakeFolder(folder / "x.bmp");
    WindowsSystem system;
    const std::vector<std::string> expected = {"B.BMP", "a.bmp", "long name.bmp"};
    EXPECT_EQ(Listing(system, folder / "*.bmp"), expected);
    // A root or a folder given with its backslash is joined as it stands.
    EXPECT_EQ(Listing(system, folder.path() + "\\*.bmp"), expected);
}

TEST(DirectorySearchTest, MissingFolderListsNothing) {
    TempFolder folder;
    WindowsSystem system;
    EXPECT_EQ(system.Dir(folder / "gone\\*.bmp"), "");
    EXPECT_EQ(system.Dir(), "");
}

TEST(FoldersTest, MissingFolderIsPathNotFound) {
    TempFolder folder;
    WriteFile(folder / "file.txt", "x");
    for (const std::string& path : {folder / "gone", folder / "file.txt"}) {
        try {
            pw::FullFolderPath(path);
            ADD_FAILURE() << path << " was taken for a folder";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), 76) << path;
        }
    }
    EXPECT_EQ(pw::FullFolderPath(folder.path() + "\\"), folder.path());
    EXPECT_EQ(pw::FullFolderPath("C:\\"), "c:\\");
}

TEST(FoldersTest, CaptionFileErrorsAndLines) {
    TempFolder folder;
    WindowsSystem system;
    const auto numberOf = [&system](const std::string& path) {
        try {
            system.OpenForInput(path);
        } catch (const RuntimeError& error) {
            return error.number();
        }
        return 0;
    };
    EXPECT_EQ(numberOf(folder / "zorim.txt"), 53);
    EXPECT_EQ(numberOf(folder / "gone\\zorim.txt"), 76);

    WriteFile(folder / "zorim.txt", "a.bmp\tSea\r\nb.bmp\n\nlast");
    auto file = system.OpenForInput(folder / "zorim.txt");
    std::vector<std::string> lines;
    while (!file->AtEnd()) lines.push_back(file->ReadLine());
    EXPECT_EQ(lines, (std::vector<std::string>{"a.bmp\tSea", "b.bmp", "", "last"}));
}

TEST(DrivesTest, ListsTheDrivesAndSaysWhichCannotBeRead) {
    const auto drives = pw::LogicalDrives();
    ASSERT_NE(std::find(drives.begin(), drives.end(), "c:\\"), drives.end());
    EXPECT_EQ(pw::DriveProblem("c:\\"), "");

    // A letter that names no drive cannot be read either.
    std::string unused;
    for (char letter = 'y'; letter >= 'd' && unused.empty(); --letter) {
        const std::string drive = std::string(1, letter) + ":\\";
        if (std::find(drives.begin(), drives.end(), drive) == drives.end()) unused = drive;
    }
    ASSERT_FALSE(unused.empty());
    EXPECT_NE(pw::DriveProblem(unused), "");

    // The test command maps r: to a folder that does not exist: the drive is listed, as an
    // empty disc drive is, and reading it fails with the system's reason.
    if (std::find(drives.begin(), drives.end(), "r:\\") == drives.end()) {
        GTEST_SKIP() << "no drive r: mapped to a missing folder";
    }
    EXPECT_NE(pw::DriveProblem("r:\\"), "");
    EXPECT_THROW(pw::FullFolderPath("r:\\"), RuntimeError);
}

TEST(ProgramTest, AppPathIsTheProgramsFolder) {
    WindowsSystem system;
    const std::string folder = system.AppPath();
    EXPECT_FALSE(folder.ends_with("\\"));
    EXPECT_TRUE(std::filesystem::exists(folder + "\\windows_platform_tests.exe"));
}

}  // namespace
}  // namespace zorim::windows_test

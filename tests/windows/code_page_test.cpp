// File names beyond every ANSI code page. This test program carries Zorim32.exe's manifest, whose
// activeCodePage makes UTF-8 the process's ANSI code page on Windows 10 (1903 and later) and 11,
// and under Wine: the A calls then take and give the program's own UTF-8 texts, so a bitmap
// named in Polish or Japanese, or a program folder named so, works as any other.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/windows/windows_system.h"
#include "support.h"

namespace zorim::windows_test {
namespace {

using platform::windows::WindowsSystem;

constexpr const char* kFile = "ZorimCodePageTest.INI";

TEST(Utf8CodePageTest, TheManifestMakesUtf8TheAnsiCodePage) {
    EXPECT_EQ(AnsiCodePage(), kUtf8CodePage);
}

TEST(Utf8CodePageTest, NamesBeyondEveryAnsiCodePageAreListedSetAndReadBackExactly) {
    // Polish letters that code page 1252 lacks, and Japanese that no Western code page has, in
    // the folder's name and in the bitmaps' names.
    const std::string lodz =
        "\xC5\x81\xC3\xB3"
        "d\xC5\xBA.bmp";                                       // Łódź.bmp
    const std::string japan = "\xE6\x97\xA5\xE6\x9C\xAC.bmp";  // 日本.bmp
    TempFolder parent;
    const std::string folder = parent / "\xC5\x81ukasz";  // Łukasz
    MakeFolder(folder);
    WriteBitmap(folder + "\\" + lodz);
    WriteBitmap(folder + "\\" + japan);

    WindowsSystem system;
    std::vector<std::string> names;
    for (std::string name = system.Dir(folder + "\\*.bmp"); !name.empty(); name = system.Dir()) {
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{lodz, japan}));

    for (const std::string& name : {lodz, japan}) {
        const std::string bitmap = folder + "\\" + name;
        EXPECT_NE(
            system.SystemParametersInfoA(platform::SPI_SETDESKWALLPAPER, 0, bitmap,
                                         platform::SPIF_UPDATEINIFILE | platform::SPIF_SENDCHANGE),
            0)
            << name;
        EXPECT_EQ(system.GetProfileStringA("Desktop", "Wallpaper", ""), bitmap);
    }
}

TEST(Utf8CodePageTest, CaptionFileAndSettingsInAFolderNamedBeyondTheAnsiCodePage) {
    // Started from C:\Łukasz\, the program reads its caption file there; the folder's name
    // also goes into the settings and comes back whole.
    TempFolder parent;
    const std::string folder = parent / "\xC5\x81ukasz \xE6\x97\xA5\xE6\x9C\xAC";
    MakeFolder(folder);
    WriteFile(folder + "\\zorim.txt",
              "\xC5\x81\xC3\xB3"
              "d\xC5\xBA.bmp\tRynek\r\n");
    WindowsSystem system;
    auto file = system.OpenForInput(folder + "\\zorim.txt");
    EXPECT_EQ(file->ReadLine(),
              "\xC5\x81\xC3\xB3"
              "d\xC5\xBA.bmp\tRynek");

    RemoveProfileFile(kFile);
    EXPECT_TRUE(
        system.WritePrivateProfileStrings("Settings", {{"BitmapPath", folder + "\\"}}, kFile).ok());
    EXPECT_EQ(system.GetPrivateProfileStringA("Settings", "BitmapPath", "", kFile), folder + "\\");
    RemoveProfileFile(kFile);
}

}  // namespace
}  // namespace zorim::windows_test

/*
 * Tests two LXDE backend helpers without a running desktop: reading pcmanfm's profile from its
 * null-separated command line, and copying a picture to the other monitors' item files. Inputs are
 * built in memory or in a temporary folder and results checked directly.
 */
#include "platform/linux/desktops/wallpaper_lxde.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;

TEST(PcmanfmProfileTest, ComesFromTheDesktopsArguments) {
    using namespace std::string_literals;  // the arguments hold null bytes
    // Covers a separate "--profile" value, the "=" form, a "-p" joined to its value, a separate
    // "-p" value holding a space, and no profile at all, which falls back to "default".
    const std::pair<std::string, const char*> cases[] = {
        {"pcmanfm\0--desktop\0--profile\0LXDE\0"s, "LXDE"},
        {"pcmanfm\0--profile=lubuntu\0--desktop\0"s, "lubuntu"},
        {"pcmanfm\0-pLXDE-pi\0--desktop\0"s, "LXDE-pi"},
        {"pcmanfm\0-p\0a b\0"s, "a b"},
        {"pcmanfm\0--desktop\0"s, "default"},
    };
    for (const auto& [commandLine, profile] : cases) {
        EXPECT_EQ(platform::PcmanfmProfile(commandLine), profile) << commandLine;
    }
}

// pcmanfm's command sets the first monitor only; each other monitor's file gets the same picture
// and placement, and keeps the rest of its settings.
TEST(LxdeOtherMonitorsTest, TakeThePictureOfTheFirst) {
    TempDir profile;
    const fs::path first = profile.path() / "desktop-items-0.conf";
    WriteFile(first, "[*]\nwallpaper_mode=fit\nwallpaper=/first.bmp\n");
    for (const char* name : {"desktop-items-1.conf", "desktop-items-2.conf"}) {
        WriteFile(profile.path() / name,
                  "[*]\nwallpaper_mode=color\nwallpaper=/old.bmp\ndesktop_bg=#102030\n");
    }
    const std::string picture = "/home/u/.cache/zorim/wallpapers/wallpaper-1.bmp";
    // The picture and placement come from the arguments: "crop" differs from the first file's
    // "fit", so the checks below show the other monitors follow the arguments, not the first file.
    ASSERT_TRUE(platform::ShareWithOtherMonitors(profile.path().string(), picture, "crop"));
    EXPECT_EQ(ReadFile(first), "[*]\nwallpaper_mode=fit\nwallpaper=/first.bmp\n");
    for (const char* name : {"desktop-items-1.conf", "desktop-items-2.conf"}) {
        const std::string items = ReadFile(profile.path() / name);
        EXPECT_NE(items.find("wallpaper=" + picture + "\n"), std::string::npos) << items;
        EXPECT_NE(items.find("wallpaper_mode=crop\n"), std::string::npos) << items;
        EXPECT_NE(items.find("desktop_bg=#102030\n"), std::string::npos) << items;
        // The old picture line is replaced, not kept beside the new one.
        EXPECT_EQ(items.find("/old.bmp"), std::string::npos) << items;
    }
}

}  // namespace
}  // namespace zorim::test

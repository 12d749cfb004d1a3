/*
 * Tests ProfileFile on a Zorim.INI inside a fresh TempDir per test. Read matches section and key
 * ignoring case, trims and unquotes values, and takes only the first matching section and key.
 * ReadInt parses a leading integer and clamps it. Write edits the file in place, keeping every
 * other line and its line ends, and skips replacing the file when the stored value already
 * matches. It writes through symlinks. SetBeforeReplaceHookForTesting is process-wide, so a test
 * that sets it must reset it to nullptr.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>

#include "platform/profile_file.h"
#include "support/sandbox.h"

namespace zorim::platform {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

class ProfileFileTest : public ::testing::Test {
protected:
    TempDir dir;
    // Members initialize in declaration order, so dir must come first, then file, then profile,
    // each using the one before.
    std::filesystem::path file = dir.path() / "Zorim.INI";
    ProfileFile profile{file};
};

TEST_F(ProfileFileTest, ReadsWithProfileLookupRules) {
    // The comment and the stray key before any section are ignored. "[  settings ]" matches once
    // trimmed, and the first BitmapPath wins over the second. The later [Settings] section is
    // never read.
    WriteFile(file,
              "; a comment line\n"
              "stray=before any section\n"
              "[Other]\n"
              "BitmapPath=wrong section\n"
              "[  settings ]\r\n"
              "  bitmappath  =   /pictures/sea/  \r\n"
              "BitmapPath=second key loses\n"
              "Quoted=\"  spaced  \"\n"
              "Single='x'\n"
              "Mismatched=\"x'\n"
              "Semicolon=a;b\n"
              "Empty=\n"
              "no equals sign here\n"
              "[Settings]\n"
              "Late=second section is never read\n");
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    // "Mismatched" stays quoted because quotes go only when both ends match, and "a;b" shows that
    // ';' inside a value is not a comment.
    const Case cases[] = {
        {"Settings", "BitmapPath", "/pictures/sea/"},
        {"SETTINGS", "quoted", "  spaced  "},
        {"Settings", "Single", "x"},
        {"Settings", "Mismatched", "\"x'"},
        {"Settings", "Semicolon", "a;b"},
        {"Settings", "Empty", ""},
        {"Settings", "no equals sign here", std::nullopt},
        {"Settings", "Late", std::nullopt},
        {"Settings", "stray", std::nullopt},
        {"Missing", "BitmapPath", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(profile.Read(c.section, c.key), c.value);
    }
    // A file that does not exist reads as nullopt instead of throwing.
    EXPECT_EQ(ProfileFile(dir.path() / "none.ini").Read("Settings", "BitmapPath"), std::nullopt);
}

TEST_F(ProfileFileTest, ReadsIntegersUpToTheFirstOtherCharacter) {
    // "42abc" stops at the first non-digit, giving 42. "abc" and an empty value give 0, not the
    // default, so 5 comes back only for a missing key. Spaces and quotes go before parsing, so
    // "\"60\"" gives 60.
    WriteFile(file,
              "[Settings]\nA=42abc\nB=abc\nC=  -1\nD=+7\nE=\nF=99999999999\nG=-99999999999\n"
              "H=\"60\"\n");
    EXPECT_EQ(profile.ReadInt("Settings", "A", 5), 42);
    EXPECT_EQ(profile.ReadInt("Settings", "B", 5), 0);
    EXPECT_EQ(profile.ReadInt("Settings", "C", 5), -1);
    EXPECT_EQ(profile.ReadInt("Settings", "D", 5), 7);
    EXPECT_EQ(profile.ReadInt("Settings", "E", 5), 0);
    EXPECT_EQ(profile.ReadInt("Settings", "F", 5), 2147483647);  // never wraps into range
    // Written as long long because 2147483648 does not fit in int before the minus applies.
    EXPECT_EQ(profile.ReadInt("Settings", "G", 5), -2147483648LL);
    EXPECT_EQ(profile.ReadInt("Settings", "H", 5), 60);
    EXPECT_EQ(profile.ReadInt("Settings", "Missing", 5), 5);
}

TEST_F(ProfileFileTest, WriteKeepsEveryOtherLine) {
    WriteFile(file,
              "; keep this comment\n"
              "[Other]\n"
              "Key=other value\n"
              "\n"
              "[Settings]\n"
              "changingInterval=10\n"
              "# odd line kept\n"
              "\n"
              "[Tail]\n"
              "X=1\n");
    // The existing key's line is rewritten in place. The new key goes after the section's last
    // non-blank line, and the new section is appended after a blank line.
    ASSERT_TRUE(profile.Write("Settings", "ChangingInterval", "25"));
    ASSERT_TRUE(profile.Write("Settings", "RandomChange", "-1"));
    ASSERT_TRUE(profile.Write("New", "A", "b"));
    EXPECT_EQ(ReadFile(file),
              "; keep this comment\n"
              "[Other]\n"
              "Key=other value\n"
              "\n"
              "[Settings]\n"
              "ChangingInterval=25\n"
              "# odd line kept\n"
              "RandomChange=-1\n"
              "\n"
              "[Tail]\n"
              "X=1\n"
              "\n"
              "[New]\n"
              "A=b\n");
}

TEST_F(ProfileFileTest, WriteCreatesFolderAndFileAndKeepsLineEnds) {
    // Write makes the missing folders a and b before the file.
    const ProfileFile nested(dir.path() / "a" / "b" / "new.ini");
    ASSERT_TRUE(nested.Write("Settings", "BitmapPath", "/x/"));
    EXPECT_EQ(ReadFile(nested.path()), "[Settings]\nBitmapPath=/x/\n");

    WriteFile(file, "[Settings]\r\nA=1\r\n");
    // The added line copies the file's CRLF ending.
    ASSERT_TRUE(profile.Write("Settings", "B", "2"));
    EXPECT_EQ(ReadFile(file), "[Settings]\r\nA=1\r\nB=2\r\n");
}

TEST_F(ProfileFileTest, ValuesReadBackExactly) {
    // Values that reading would trim or unquote are written so that they read back whole.
    for (const std::string value :
         {"/pictures/", " lead", "trail ", "\"quoted\"", "'single'", "it's", "a;b", "$(touch x)",
          "", "x=y", "/a\nb/", "cr\r", "\n", "zorim-encoded:%0A", "100%"}) {
        SCOPED_TRACE(value);
        // Each Write replaces the same key, so the file holds only the section line and one key
        // line. Two '\n' thus prove that values holding CR or LF are stored encoded.
        ASSERT_TRUE(profile.Write("Settings", "BitmapPath", value));
        EXPECT_EQ(profile.Read("Settings", "BitmapPath"), value);
        // Whatever the value, the file keeps one line per key.
        const std::string text = ReadFile(file);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    }
}

TEST_F(ProfileFileTest, WritingTheStoredValueAgainLeavesTheFileAlone) {
    // The stored value is spaced and quoted yet reads as "/x/", so Write compares read values. An
    // unchanged inode shows the file was never replaced.
    const std::string text = "[Settings]\n  bitmappath =  \"/x/\"  \n";
    WriteFile(file, text);
    const auto inode = [this] {
        struct stat info {};
        ::stat(file.c_str(), &info);
        return info.st_ino;
    };
    const auto before = inode();
    ASSERT_TRUE(profile.Write("Settings", "BitmapPath", "/x/"));
    EXPECT_EQ(ReadFile(file), text);
    EXPECT_EQ(inode(), before);
}

TEST_F(ProfileFileTest, InterruptedWriteLeavesTheOldFileWhole) {
    WriteFile(file, "[Settings]\nBitmapPath=/old/\n");
    // A hook returning false stops the write before the temporary takes the file's place, and
    // Write returns false.
    SetBeforeReplaceHookForTesting([](const std::filesystem::path&) { return false; });
    EXPECT_FALSE(profile.Write("Settings", "BitmapPath", "/new/"));
    SetBeforeReplaceHookForTesting(nullptr);

    EXPECT_EQ(ReadFile(file), "[Settings]\nBitmapPath=/old/\n");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(ProfileFileTest, WritesThroughALinkAndKeepsPermissions) {
    const auto real = dir.path() / "dotfiles" / "zorim.ini";
    WriteFile(real, "[Settings]\nA=1\n");
    std::filesystem::permissions(
        real, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(real, file);

    // The write lands in the link's target, the link stays a link, and the target keeps its
    // owner-only mode.
    ASSERT_TRUE(profile.Write("Settings", "A", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(ReadFile(real), "[Settings]\nA=2\n");
    EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
}  // namespace zorim::platform

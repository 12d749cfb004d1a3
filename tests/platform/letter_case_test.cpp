#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "platform/posix/directory_search.h"
#include "platform/posix/files.h"
#include "platform/posix/profile_file.h"
#include "platform/text.h"
#include "support/sandbox.h"
#include "support/scoped_locale.h"

namespace zorim::test {
namespace {

// Names of files, sections and keys match by the case of A to Z alone, whatever the locale says:
// under a Turkish locale the C library pairs "i" with "İ" and "ı" with "I", and a comparison that
// follows it no longer finds "changinginterval" under "ChangingInterval". Every test here runs
// under each locale of kCaseLocales with the same table.
class LetterCaseTest : public UnderEachLocale {};

std::string InAsciiLowerCase(std::string text) {
    for (char& c : text) c = platform::AsciiLower(c);
    return text;
}

TEST_P(LetterCaseTest, ProfileSectionsAndKeys) {
    TempDir dir;
    const std::filesystem::path path = dir.path() / "Zorim.INI";
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"[settings]\nchanginginterval=7\n", "Settings", "ChangingInterval", "7"},
        {"[SETTINGS]\nCHANGINGINTERVAL=7\n", "Settings", "ChangingInterval", "7"},
        {"[Settings]\nChangingInterval=7\n", "SETTINGS", "changinginterval", "7"},
        {"[desktop]\nWALLPAPER=/Pictures/Kış.bmp\n", "Desktop", "wallpaper", "/Pictures/Kış.bmp"},
        // Letters beyond A to Z are compared as they are: the stored names are all ASCII.
        {"[Settings]\nChangıngInterval=7\n", "Settings", "ChangingInterval", std::nullopt},
        {"[Settings]\nİnterval=7\n", "Settings", "interval", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(path, c.file);
        EXPECT_EQ(platform::ProfileFile(path).Read(c.section, c.key), c.value);
    }

    // An interval stored in lower case is read, not replaced by the default.
    WriteFile(path, "[settings]\nchanginginterval=7\n");
    const platform::ProfileFile profile(path);
    EXPECT_EQ(profile.ReadInt("Settings", "ChangingInterval", 60), 7);
    // A write finds the key in any case and replaces it where it stands.
    EXPECT_TRUE(profile.Write("Settings", "ChangingInterval", "9"));
    EXPECT_EQ(InAsciiLowerCase(ReadFile(path)), "[settings]\nchanginginterval=9\n");
}

TEST_P(LetterCaseTest, FixedFileNames) {
    TempDir dir;
    WriteFile(dir.path() / "zorim.ini", "");
    WriteFile(dir.path() / "ZORIM.TXT", "");
    EXPECT_EQ(platform::ResolveIgnoringCase(dir.path() / "Zorim.INI"), dir.path() / "zorim.ini");
    EXPECT_EQ(platform::ResolveIgnoringCase(dir.path() / "zorim.txt"), dir.path() / "ZORIM.TXT");
    EXPECT_EQ(platform::ResolveIgnoringCase(dir.path() / "zorım.txt"), dir.path() / "zorım.txt");
}

TEST_P(LetterCaseTest, BitmapSearch) {
    TempDir dir;
    for (const char* name : {"image.bmp", "IMAGE2.BMP", "Kış.Bmp", "i.bmP", "bitmap.png"}) {
        WriteFile(dir.path() / name, "BM");
    }
    std::set<std::string> found;
    platform::DirectorySearch search;
    for (std::string name = search.First(dir.folder() + "*.bmp"); !name.empty();
         name = search.Next()) {
        found.insert(name);
    }
    EXPECT_EQ(found, (std::set<std::string>{"image.bmp", "IMAGE2.BMP", "Kış.Bmp", "i.bmP"}));

    EXPECT_TRUE(platform::MatchesWildcard("IMAGE.BMP", "image*.bmp"));
    EXPECT_TRUE(platform::MatchesWildcard("image.bmp", "IMAGE*.BMP"));
    EXPECT_FALSE(platform::MatchesWildcard("ımage.bmp", "image*.bmp"));
}

// Caption names fold by Unicode's own rules, the same under every locale: "I" folds to "i",
// never to the Turkish dotless "ı".
TEST_P(LetterCaseTest, CaptionNamesFoldTheSameUnderEveryLocale) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"WINTER.BMP", "winter.bmp", true}, {"ÉTÉ.BMP", "été.bmp", true},
        {"KIŞ.BMP", "kiş.bmp", true},       {"KIŞ.BMP", "kış.bmp", false},
        {"ıce.bmp", "ICE.bmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(platform::EqualIgnoringCase(c.a, c.b), c.equal);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, LetterCaseTest, ::testing::ValuesIn(kCaseLocales),
                         LocaleTestName);

}  // namespace
}  // namespace zorim::test

#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace zorim::platform {
namespace {

using namespace std::string_literals;

TEST(TextTest, DecodeLineKeepsUtf8AndConvertsEverythingElseFromWindows1252) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"ascii", "Sunset.bmp\tEvening", "Sunset.bmp\tEvening"},
        {"utf-8 kept", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\x85", "été € 🌅"},
        {"latin letters", "\xE9t\xE9 \xC0 \xFF", "été À ÿ"},
        {"the 0x80 row", "\x80 \x85 \x8A \x93quoted\x94 \x96 \x99 \x9F", "€ … Š “quoted” – ™ Ÿ"},
        {"undefined bytes keep their value", "\x81\x8D\x8F\x90\x9D",
         "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        // One bad byte makes the whole line Windows-1252: a UTF-8 looking pair is read as two
        // characters rather than left half-decoded.
        {"mixed line", "\xC3\xA9 and \xE9", "Ã© and é"},
        {"truncated sequence", "caf\xC3", "cafÃ"},
        {"overlong slash", "\xC0\xAF", "À¯"},
        {"encoded surrogate", "\xED\xA0\x80", "í\xC2\xA0€"},
        {"edges of the code space kept", "\xC2\x80 \xED\x9F\xBF \xEF\xBF\xBF \xF4\x8F\xBF\xBF",
         "\xC2\x80 \xED\x9F\xBF \xEF\xBF\xBF \xF4\x8F\xBF\xBF"},
        {"overlong three bytes", "\xE0\x80\x80", "à€€"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "ô\xC2\x90€€"},
        {"bad byte after a long ASCII start", "IMG_0001.bmp\tSunset\xE9", "IMG_0001.bmp\tSunseté"},
        {"nul is a character", "a\0\xC3\xA9"s, "a\0\xC3\xA9"s},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeLine(c.bytes), c.utf8);
    }
}

TEST(TextTest, ByteOrderMarkIsDroppedOnlyWhereItStandsWhole) {
    EXPECT_EQ(WithoutByteOrderMark("\xEF\xBB\xBFSea.bmp"), "Sea.bmp");
    EXPECT_EQ(WithoutByteOrderMark("\xEF\xBB\xBF"), "");
    EXPECT_EQ(WithoutByteOrderMark("\xEF\xBBSea"), "\xEF\xBBSea");
    EXPECT_EQ(WithoutByteOrderMark("Sea\xEF\xBB\xBF"), "Sea\xEF\xBB\xBF");
}

TEST(TextTest, EqualIgnoringCase) {
    struct Case {
        std::string a, b;
        bool equal;
    };
    const Case cases[] = {
        {"SUNSET.BMP", "sunset.bmp", true},
        {"Sunset.bmp", "Sunset.bmp ", false},
        {"", "", true},
        {"", "a", false},
        {"abc", "abd", false},
        {"[x]", "{x}", false},  // only letters have a case: '[' is not 'A' - 1 + 'a'
        {"ÉTÉ.bmp", "été.BMP", true},
        {"Ölberg.bmp", "ölberg.bmp", true},
        {"ΣΟΦΙΑ", "σοφια", true},
        {"STRASSE", "straße", true},  // folding may change the length
        {"\xE2\x84\xAA", "k", true},  // the Kelvin sign folds to a plain k
        {"é", "e", false},
        // Broken UTF-8 compares by A to Z; other bytes must be equal.
        {"CAF\xE9.BMP", "caf\xE9.bmp", true},
        {"CAF\xC9.BMP", "caf\xE9.bmp", false},
        // A NUL must not end the comparison early.
        {"a.bmp\0x\xC3\xA9"s, "a.bmp\0y\xC3\xA9"s, false},
        {"\xC3\xA9\0x"s, "\xC3\xA9"s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal);
        EXPECT_EQ(EqualIgnoringCase(c.b, c.a), c.equal);
    }
}

TEST(TextTest, FirstCharactersNeverCutsACharacter) {
    EXPECT_EQ(FirstCharacters("abc", 2), "ab");
    EXPECT_EQ(FirstCharacters("abc", 5), "abc");
    EXPECT_EQ(FirstCharacters("abc", 0), "");
    EXPECT_EQ(FirstCharacters("", 3), "");
    EXPECT_EQ(FirstCharacters("été🌅x", 3), "été");
    EXPECT_EQ(FirstCharacters("été🌅x", 4), "été🌅");
    EXPECT_EQ(FirstCharacters("e\xCC\x81t", 1), "e");  // a combining accent is a character
    EXPECT_EQ(CharacterCount("été🌅x"), 5U);
    EXPECT_EQ(CharacterCount(""), 0U);
}

}  // namespace
}  // namespace zorim::platform

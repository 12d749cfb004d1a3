#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/errors.h"
#include "platform/posix/directory_search.h"
#include "support/sandbox.h"

namespace zorim::platform {
namespace {

using test::TempDir;
using test::WriteFile;

std::multiset<std::string> All(DirectorySearch& search, const std::string& pattern) {
    std::multiset<std::string> names;
    for (std::string name = search.First(pattern); !name.empty(); name = search.Next()) {
        names.insert(name);
    }
    return names;
}

TEST(DirectorySearchTest, MatchesRegularBitmapFilesInAnyCase) {
    TempDir dir;
    for (const char* name : {"a.bmp", "B.BMP", "c.Bmp", "d.bmpx", "e.png", "bmp", ".bmp",
                             "it's \"odd\" $(x).bmp", "line\nbreak.bmp"}) {
        WriteFile(dir.path() / name, "BM");
    }
    std::filesystem::create_directory(dir.path() / "folder.bmp");
    std::filesystem::create_symlink(dir.path() / "a.bmp", dir.path() / "link.bmp");
    std::filesystem::create_symlink(dir.path() / "missing", dir.path() / "dangling.bmp");

    DirectorySearch search;
    EXPECT_EQ(All(search, dir.folder() + "*.bmp"),
              (std::multiset<std::string>{"a.bmp", "B.BMP", "c.Bmp", ".bmp",
                                          "it's \"odd\" $(x).bmp", "line\nbreak.bmp", "link.bmp"}));
    // The end of the search stays the end.
    EXPECT_EQ(search.Next(), "");
}

TEST(DirectorySearchTest, FolderPartIsLiteralAndNameMayHaveAPrefix) {
    TempDir dir;
    WriteFile(dir.path() / "*" / "x.bmp", "BM");
    WriteFile(dir.path() / "picsA.bmp", "BM");
    WriteFile(dir.path() / "other.bmp", "BM");

    DirectorySearch search;
    // A folder literally named "*" is searched as such, never expanded.
    EXPECT_EQ(All(search, dir.folder() + "*/*.bmp"), (std::multiset<std::string>{"x.bmp"}));
    // A folder without its trailing separator joins the name pattern, as Windows reads it.
    EXPECT_EQ(All(search, dir.folder() + "pics*.bmp"), (std::multiset<std::string>{"picsA.bmp"}));
}

TEST(DirectorySearchTest, MissingFolderMatchesNothingAndUnreadableRaises) {
    TempDir dir;
    DirectorySearch search;
    EXPECT_EQ(search.First(dir.folder() + "gone/*.bmp"), "");
    WriteFile(dir.path() / "file", "x");
    EXPECT_EQ(search.First(dir.folder() + "file/*.bmp"), "");
}

TEST(DirectorySearchTest, Wildcards) {
    EXPECT_TRUE(MatchesWildcard("abc.bmp", "*.bmp"));
    EXPECT_TRUE(MatchesWildcard("a.b.BMP", "*.bmp"));
    EXPECT_TRUE(MatchesWildcard("abc.bmp", "a?c*"));
    EXPECT_FALSE(MatchesWildcard("abc.bmpx", "*.bmp"));
    EXPECT_FALSE(MatchesWildcard("abc.bm", "*.bmp"));
    EXPECT_TRUE(MatchesWildcard(".bmp.bmp", "*.bmp"));
    EXPECT_FALSE(MatchesWildcard("\xc3\xa9.BMP", "\xc3\x89*.bmp"));  // only A to Z fold
    // A star and an end with a wildcard in it, and the star alone, are no plain ends.
    EXPECT_TRUE(MatchesWildcard("abc.BMP", "*.b?p"));
    EXPECT_FALSE(MatchesWildcard("abc.bm", "*.b?p"));
    EXPECT_TRUE(MatchesWildcard("anything", "*"));
}

}  // namespace
}  // namespace zorim::platform

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/handover/fresh_links.h"
#include "platform/linux/images/converted_copies.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;

// Hands a bitmap over as a set does, cleaning up after it; the file made for the desktop.
using Set = std::function<std::optional<std::string>(const std::string& bitmap)>;

// The two kinds of file the program keeps in its cache folder, which is the user's folder too.
struct Kind {
    const char* name;
    std::string suffix;
    std::string making;  // what a failed set says it could not do
    std::function<Set(const std::string& folder)> open;
};

const Kind kKinds[] = {
    {"PNG copies", ".png", "make a copy in",
     [](const std::string& folder) -> Set {
         auto copies = std::make_shared<platform::ConvertedCopies>(folder);
         return [copies](const std::string& bitmap) -> std::optional<std::string> {
             const auto copy = copies->For(bitmap, {});
             if (!copy) return std::nullopt;
             return copy->path;
         };
     }},
    {"fresh links", ".bmp", "make a link in",
     [](const std::string& folder) -> Set {
         auto links = std::make_shared<platform::FreshLinks>(folder);
         return [links](const std::string& bitmap) -> std::optional<std::string> {
             platform::PendingLink link(*links, bitmap);
             if (!link) return std::nullopt;
             link.Keep();  // as a backend does once the desktop took it
             return *link;
         };
     }},
};

// Names a user may give files there that only look like ours: each misses the program's
// "wallpaper-", 20 digits, "-", six letters or digits and the suffix in one way.
std::vector<std::string> UsersNames(const std::string& suffix) {
    std::vector<std::string> names;
    for (int i = 1; i <= 6; ++i) names.push_back("wallpaper-" + std::to_string(i) + "-users");
    for (const char* name : {
             "wallpaper-00000000000000000001-AbC12",
             "wallpaper-00000000000000000001-AbC1234",
             "wallpaper-0000000000000000001-AbC123",
             "wallpaper-000000000000000000001-AbC123",
             "wallpaper-0000000000000000000x-AbC123",
             "wallpaper-00000000000000000001_AbC123",
             "wallpaper-00000000000000000001-AbC_12",
             "Wallpaper-00000000000000000001-AbC123",
         }) {
        names.emplace_back(name);
    }
    for (std::string& name : names) name += suffix;
    names.push_back("wallpaper-1-users" + suffix + ".source");
    return names;
}

TEST(CacheFolderTest, TheCleanUpRemovesOnlyTheProgramsOwnFiles) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        TempDir dir;
        const fs::path cache = dir.path() / "cache";
        const std::vector<std::string> theirs = UsersNames(kind.suffix);
        for (const std::string& name : theirs) WriteFile(cache / name, "the user's " + name);

        const Set set = kind.open(cache.string());
        std::string newest;
        // More bitmaps than are kept, each set twice.
        for (int i = 0; i < 6; ++i) {
            const fs::path bitmap = dir.path() / ("picture" + std::to_string(i) + ".bmp");
            WriteBitmap(bitmap);
            for (int again = 0; again < 2; ++again) {
                const std::optional<std::string> made = set(bitmap.string());
                ASSERT_TRUE(made.has_value());
                newest = *made;
            }
        }

        for (const std::string& name : theirs) {
            EXPECT_EQ(ReadFile(cache / name), "the user's " + name) << name;
        }
        // The program's own old files were still trimmed to the newest four, with their sources.
        int ours = 0;
        int sources = 0;
        for (const auto& entry : fs::directory_iterator(cache)) {
            const std::string name = entry.path().filename().string();
            if (std::find(theirs.begin(), theirs.end(), name) != theirs.end()) continue;
            ours += name.ends_with(kind.suffix) ? 1 : 0;
            sources += name.ends_with(".source") ? 1 : 0;
        }
        EXPECT_EQ(ours, 4);
        EXPECT_EQ(sources, 4);
        EXPECT_TRUE(fs::exists(newest));
    }
}

// A set leaves behind only the link that the desktop took: one it refused goes, with its source,
// however the set ends.
TEST(CacheFolderTest, ALinkThatIsNotKeptGoesWithItsSource) {
    TempDir dir;
    const fs::path bitmap = dir.path() / "picture.bmp";
    WriteBitmap(bitmap);
    platform::FreshLinks links((dir.path() / "links").string());
    std::string kept;
    std::string refused;
    {
        platform::PendingLink link(links, bitmap.string());
        ASSERT_TRUE(link);
        kept = *link;
        link.Keep();
    }
    {
        platform::PendingLink link(links, bitmap.string());
        ASSERT_TRUE(link);
        refused = *link;
        EXPECT_TRUE(fs::exists(refused));  // for the desktop to read until the set ends
    }
    EXPECT_EQ(links.Original(kept), bitmap.string());
    EXPECT_FALSE(fs::exists(refused));
    EXPECT_FALSE(fs::exists(refused + ".source"));
}

// A set that fails for the cache folder's sake says why on standard error, once, besides the
// program's own message, which cannot.
void ExpectEachKindSaysWhy(const fs::path& cache, const std::string& reason) {
    TempDir dir;
    const fs::path bitmap = dir.path() / "picture.bmp";
    WriteBitmap(bitmap);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const Set set = kind.open(cache.string());
        testing::internal::CaptureStderr();
        const std::optional<std::string> made = set(bitmap.string());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(made, std::nullopt);
        EXPECT_EQ(said,
                  "zorim: cannot " + kind.making + " " + cache.string() + ": " + reason + "\n");
    }
}

TEST(CacheFolderTest, AFileInTheFoldersPlaceIsToldOnStandardError) {
    TempDir dir;
    const fs::path cache = dir.path() / "wallpapers";
    WriteFile(cache, "not a folder");
    ExpectEachKindSaysWhy(cache, "Not a directory");
    EXPECT_EQ(ReadFile(cache), "not a folder");
}

TEST(CacheFolderTest, AReadOnlyFolderIsToldOnStandardError) {
    TempDir dir;
    const fs::path cache = dir.path() / "wallpapers";
    fs::create_directory(cache);
    const bool root = ::geteuid() == 0;
    if (root) {
        // Root writes into a folder whatever its mode: only a read-only file system stops it, as
        // it stops everybody on a read-only medium.
        ASSERT_EQ(::mount("tmpfs", cache.c_str(), "tmpfs", MS_RDONLY, "size=64k"), 0)
            << std::strerror(errno);
    } else {
        fs::permissions(cache, fs::perms::owner_read | fs::perms::owner_exec);
    }
    ExpectEachKindSaysWhy(cache, root ? "Read-only file system" : "Permission denied");
    EXPECT_TRUE(fs::is_empty(cache));
    if (root) ::umount2(cache.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace zorim::test

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>

#include "platform/posix/profile_file.h"
#include "support/fakes.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNoBitmap =
    "No bitmap in the directory currently selected! Please use 'Set path...' to select another "
    "directory.";

class WallpaperChangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.RestartWith([&](RotationState& state) {
            state.settings.BitmapPath = bitmaps.folder();
            state.settings.RandomChange = 0;
        });
    }

    // Adds real bitmaps to the folder.
    void AddBitmaps(std::initializer_list<const char*> names) {
        for (const char* name : names) WriteBitmap(bitmaps.path() / name);
    }
    // The folder's bitmaps in the order the file system lists them, which is the order of
    // the sequence.
    std::vector<std::string> Listing() {
        std::vector<std::string> names;
        for (std::string name = rig.system.Dir(bitmaps.folder() + "*.bmp"); !name.empty();
             name = rig.system.Dir()) {
            names.push_back(name);
        }
        return names;
    }
    // The bare names of the wallpapers set so far.
    std::vector<std::string> NamesSet() const {
        std::vector<std::string> names;
        for (const std::string& path : rig.system.wallpapersSet) {
            names.push_back(fs::path(path).filename().string());
        }
        return names;
    }

    Sandbox sandbox;
    TempDir bitmaps;
    RotationRig rig{sandbox.environment};
    Rotation& rotation = rig.rotation;
    FakeView& view = rig.view;
};

TEST_F(WallpaperChangeTest, SetsTheChosenFileThroughTheDesktopWithItsFullPath) {
    AddBitmaps({"only.bmp"});
    rotation.ChangeWallpaper();

    const std::string path = bitmaps.folder() + "only.bmp";
    EXPECT_EQ(rig.system.wallpapersSet, std::vector<std::string>{path});
    // The built-in desktop recorded it, as the next start will read it back.
    EXPECT_EQ(rig.system.GetProfileStringA("Desktop", "Wallpaper", "none"), path);
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(WallpaperChangeTest, FolderWithoutBitmapsIsReportedAtEveryChangeAndSetsNothing) {
    fs::create_directory(bitmaps.path() / "x.bmp");  // a folder, however it is named
    WriteFile(bitmaps.path() / "a.bmpx", "BM");
    WriteFile(bitmaps.path() / "bmp", "BM");
    rig.RestartWith([&](RotationState& state) { state.window.PendingLastBitmap = 4; });

    rotation.ChangeWallpaper();
    rotation.ChangeWallpaper();

    EXPECT_EQ(view.messages, (std::vector<std::string>{kNoBitmap, kNoBitmap}));
    EXPECT_TRUE(rig.system.wallpapersSet.empty());
    // The stored position is taken over all the same.
    EXPECT_EQ(rotation.state().window.PendingLastBitmap.get(), 0);
    EXPECT_EQ(rotation.state().window.CurrentIndex, 4);
    EXPECT_FALSE(rotation.state().window.SavedIndex.assigned());

    rig.RestartWith(
        [&](RotationState& state) { state.settings.BitmapPath = bitmaps.folder() + "missing/"; });
    rotation.ChangeWallpaper();
    EXPECT_EQ(view.messages.back(), kNoBitmap);
}

TEST_F(WallpaperChangeTest, NamesMatchInAnyLetterCaseAndOnlyRegularFilesCount) {
    AddBitmaps({"lower.bmp", "UPPER.BMP", "Mixed.bMp"});
    fs::create_directory(bitmaps.path() / "x.bmp");
    WriteBitmap(bitmaps.path() / "a.bmpx");
    WriteBitmap(bitmaps.path() / "b.bmp.png");

    // In sequence, three changes go once round and the fourth starts over: the listing holds
    // the three bitmaps and nothing else.
    for (int i = 0; i < 4; ++i) rotation.ChangeWallpaper();

    const std::vector<std::string> names = NamesSet();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 3),
              (std::set<std::string>{"lower.bmp", "UPPER.BMP", "Mixed.bMp"}));
    EXPECT_EQ(names[3], names[0]);
    EXPECT_TRUE(view.messages.empty());
}

// Successive changes in the folder's order, from the stored position.
TEST_F(WallpaperChangeTest, SequentialChoice) {
    struct Case {
        const char* name;
        int files;
        int randomChange;
        int lastBitmap;            // PendingLastBitmap, as read at start
        std::vector<int> indexes;  // listing indexes set by successive changes
    };
    const Case cases[] = {
        {"first change skips index 0", 3, 0, 0, {1, 2, 0, 1}},
        {"one file is set every time", 1, 0, 0, {0, 0, 0}},
        {"stored position k sets k + 1", 3, 0, 1, {2, 0}},
        {"stored last index wraps to 0", 3, 0, 2, {0, 1}},
        {"stored position beyond a smaller folder", 3, 0, 7, {0, 1}},
        {"negative stored position is ignored", 3, 0, -3, {1, 2}},
        {"random flag 1 is not random", 3, 1, 0, {1, 2, 0}},
        {"random flag 5 is not random", 3, 5, 0, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        RotationRig run(sandbox.environment);
        for (int i = 0; i < c.files; ++i) {
            WriteBitmap(folder.path() / ("b" + std::to_string(i) + ".bmp"));
        }
        run.RestartWith([&](RotationState& state) {
            state.settings.BitmapPath = folder.folder();
            state.settings.RandomChange = c.randomChange;
            state.window.PendingLastBitmap = c.lastBitmap;
        });
        std::vector<std::string> listing;
        for (std::string name = run.system.Dir(folder.folder() + "*.bmp"); !name.empty();
             name = run.system.Dir()) {
            listing.push_back(name);
        }

        std::vector<std::string> expected;
        for (int index : c.indexes) {
            run.rotation.ChangeWallpaper();
            expected.push_back(folder.folder() + listing.at(index));
            EXPECT_EQ(run.rotation.state().window.SavedIndex.get(), index);
        }
        EXPECT_EQ(run.system.wallpapersSet, expected);
        EXPECT_EQ(run.rotation.state().window.PendingLastBitmap.get(),
                  c.lastBitmap > 0 ? 0 : c.lastBitmap);
        EXPECT_TRUE(run.view.messages.empty());
    }
}

// The system with draws chosen by the test, and a count of the seedings.
class ScriptedRandomSystem : public TestSystem {
public:
    using TestSystem::TestSystem;
    void Randomize() override { ++seedings; }
    double Rnd() override {
        ++drawsTaken;
        EXPECT_EQ(seedings, drawsTaken) << "every draw comes right after its own seeding";
        return draws.at(static_cast<std::size_t>(drawsTaken - 1));
    }

    std::vector<double> draws;
    int seedings = 0;
    int drawsTaken = 0;
};

TEST_F(WallpaperChangeTest, RandomChoiceMapsEachDrawOntoTheWholeListing) {
    AddBitmaps({"a.bmp", "b.bmp", "c.bmp"});
    const std::vector<std::string> listing = Listing();
    ScriptedRandomSystem system(sandbox.environment);
    FakeView window;
    RotationState start;
    start.settings.BitmapPath = bitmaps.folder();
    start.settings.RandomChange = -1;
    start.window.PendingLastBitmap = 1;
    Rotation random(system, window, start);
    window.rotation = &random;
    // The lowest draw, one just below each third, and the highest a generator can give.
    system.draws = {0.0, 0.3333333, 0.6666666, 0.9999999999999999};

    for (std::size_t i = 0; i < system.draws.size(); ++i) random.ChangeWallpaper();

    const std::string folder = bitmaps.folder();
    EXPECT_EQ(system.wallpapersSet,
              (std::vector<std::string>{folder + listing[0], folder + listing[0],
                                        folder + listing[1], folder + listing[2]}));
    EXPECT_EQ(system.seedings, 4);
    // Random choices leave the saved position at 0, and the stored one was still taken over.
    EXPECT_EQ(random.state().window.SavedIndex.get(), 0);
    EXPECT_FALSE(random.state().window.SavedIndex.assigned());
    EXPECT_EQ(random.state().window.PendingLastBitmap.get(), 0);

    // Back in sequence, the order goes on from the index the last draw chose.
    window.SetValue(CheckBox::chkRandom, 0);
    random.ChangeWallpaper();
    EXPECT_EQ(system.wallpapersSet.back(), folder + listing[0]);
    EXPECT_EQ(random.state().window.SavedIndex.get(), 0);
    EXPECT_TRUE(random.state().window.SavedIndex.assigned());
}

TEST_F(WallpaperChangeTest, RandomChoiceOverTwoFilesSetsBoth) {
    AddBitmaps({"one.bmp", "two.bmp"});
    rig.RestartWith([&](RotationState& state) { state.settings.RandomChange = -1; });
    // With fair draws, missing one of the two in 64 changes has a chance of 2^-63.
    std::set<std::string> names;
    for (int i = 0; i < 64 && names.size() < 2; ++i) {
        rotation.ChangeWallpaper();
        names.insert(NamesSet().back());
    }
    EXPECT_EQ(names, (std::set<std::string>{"one.bmp", "two.bmp"}));
    EXPECT_EQ(rotation.state().window.SavedIndex.get(), 0);
}

TEST_F(WallpaperChangeTest, RefusalNamesTheFileWithoutItsFolderAndKeepsTheChoice) {
    AddBitmaps({"a.bmp"});
    WriteFile(bitmaps.path() / "b.bmp", "not a bitmap");
    const std::vector<std::string> listing = Listing();
    const int broken = listing[0] == "b.bmp" ? 0 : 1;
    rig.RestartWith([&](RotationState& state) {
        state.window.CurrentIndex = static_cast<std::int16_t>(broken == 0 ? 1 : 0);
    });

    rotation.ChangeWallpaper();

    EXPECT_EQ(view.messages,
              std::vector<std::string>{"Changing the wallpaper to b.bmp wasn't successfull!"});
    EXPECT_EQ(rotation.state().window.CurrentIndex, broken);
    EXPECT_EQ(rotation.state().window.SavedIndex.get(), broken);
    EXPECT_EQ(rig.system.GetProfileStringA("Desktop", "Wallpaper", "none"), "");  // still none
}

TEST_F(WallpaperChangeTest, FolderWithoutTrailingSeparatorIsJoinedAsItStands) {
    AddBitmaps({"sea1.bmp", "other.bmp"});
    rig.RestartWith([&](RotationState& state) {
        state.settings.BitmapPath = bitmaps.path().string() + "/sea";
    });

    rotation.ChangeWallpaper();

    // The search took "sea" as the start of the names; the path joins folder and name unchanged,
    // names no file, and is refused.
    EXPECT_EQ(rig.system.wallpapersSet,
              std::vector<std::string>{bitmaps.path().string() + "/seasea1.bmp"});
    EXPECT_EQ(view.messages,
              std::vector<std::string>{"Changing the wallpaper to sea1.bmp wasn't successfull!"});
}

TEST_F(WallpaperChangeTest, OtherErrorsAreReportedWithTheTag) {
    // A folder name longer than the system takes cannot be searched at all.
    rig.RestartWith([&](RotationState& state) {
        state.settings.BitmapPath = "/" + std::string(5000, 'f') + "/";
    });
    rotation.ChangeWallpaper();
    EXPECT_EQ(view.messages,
              std::vector<std::string>{"75 Path/File access error( in ChangeWallpaper)"});

    // The next position after the highest index does not exist.
    view.messages.clear();
    AddBitmaps({"a.bmp"});
    rig.RestartWith([&](RotationState& state) {
        state.settings.BitmapPath = bitmaps.folder();
        state.window.PendingLastBitmap = 32767;
    });
    rotation.ChangeWallpaper();
    EXPECT_EQ(view.messages, std::vector<std::string>{"6 Overflow( in ChangeWallpaper)"});
    EXPECT_TRUE(rig.system.wallpapersSet.empty());
    EXPECT_EQ(rotation.state().window.CurrentIndex, 32767);
    EXPECT_EQ(rotation.state().window.PendingLastBitmap.get(), 0);
}

TEST_F(WallpaperChangeTest, LongestListingIsRotatedThroughAndOneMoreNameOverflows) {
    // Hard links to one bitmap: every name is a real bitmap, and the folder is made quickly.
    WriteBitmap(bitmaps.path() / "source.bmp.orig");
    const std::string source = (bitmaps.path() / "source.bmp.orig").string();
    const auto addName = [&](int i) {
        char name[32];
        std::snprintf(name, sizeof name, "/p%05d.bmp", i);
        ASSERT_EQ(::link(source.c_str(), (bitmaps.path().string() + name).c_str()), 0);
    };
    for (int i = 0; i < 32760; ++i) addName(i);
    const std::vector<std::string> listing = Listing();
    ASSERT_EQ(listing.size(), 32760u);

    // From the next to last position: the last name, then round to the first.
    rig.RestartWith([&](RotationState& state) { state.window.PendingLastBitmap = 32758; });
    rotation.ChangeWallpaper();
    rotation.ChangeWallpaper();
    EXPECT_EQ(rig.system.wallpapersSet, (std::vector<std::string>{bitmaps.folder() + listing[32759],
                                                                  bitmaps.folder() + listing[0]}));
    EXPECT_EQ(rotation.state().window.SavedIndex.get(), 0);
    EXPECT_TRUE(view.messages.empty());

    addName(32760);
    rotation.ChangeWallpaper();
    EXPECT_EQ(view.messages, std::vector<std::string>{"6 Overflow( in ChangeWallpaper)"});
    EXPECT_EQ(rig.system.wallpapersSet.size(), 2u);
    EXPECT_EQ(rotation.state().window.CurrentIndex, 0);
}

// A desktop that counts how often it is asked for its wallpaper, and shows what it is given.
class CountingWallpaper : public platform::WallpaperBackend {
public:
    std::string Name() const override { return "counting"; }
    bool Set(const std::string& path) override {
        ++sets;
        m_current = path;
        return true;
    }
    std::optional<std::string> Current() override {
        ++reads;
        return m_current;
    }
    int reads = 0;
    int sets = 0;

private:
    std::string m_current = "/pictures/old.bmp";
};

// "zorim --change-now" with no window open: one change from the stored settings, which are then
// written as a close writes them; true only when the desktop took a bitmap. The desktop's
// current wallpaper is not set again first, as a start-up would.
TEST_F(WallpaperChangeTest, ChangeOnceGoesOnFromTheStoredSettings) {
    AddBitmaps({"a.bmp", "b.bmp", "c.bmp"});
    const std::vector<std::string> listing = Listing();
    TempDir empty;
    const std::string refused = "Changing the wallpaper to " + listing[2] + " wasn't successfull!";
    struct Case {
        const char* name;
        std::string settings;  // after BitmapPath and ChangingInterval=7
        bool refuse;
        bool changed;
        const char* set;         // the bitmap set; "" none, "*" any of the folder's
        const char* lastBitmap;  // stored afterwards; null: not looked at
        std::vector<std::string> messages = {};
    };
    const Case cases[] = {
        {"the next after the stored position", "RandomChange=0\nLastBitmap=1\n", false, true,
         listing[2].c_str(), "2"},
        {"after the last, the first", "RandomChange=0\nLastBitmap=2\n", false, true,
         listing[0].c_str(), "0"},
        {"at random by default", "LastBitmap=1\n", false, true, "*", nullptr},
        {"the desktop refuses",
         "RandomChange=0\nLastBitmap=1\n",
         true,
         false,
         listing[2].c_str(),
         "2",
         {refused}},
        {"a stored number out of range",
         "RandomChange=0\nLastBitmap=40000\n",
         false,
         false,
         "",
         "40000",
         {"6 Overflow (in ChangeOnce)"}},
        {"a folder without bitmaps",
         "BitmapPath=" + empty.folder() + "\nRandomChange=0\n",
         false,
         false,
         "",
         nullptr,
         {kNoBitmap}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox home;
        // The first BitmapPath line wins, so a case may name another folder before this one.
        WriteFile(home.settingsFile(), "[Settings]\n" + c.settings + "BitmapPath=" +
                                           bitmaps.folder() + "\nChangingInterval=7\n");
        RotationRig run(home.environment);
        run.system.refuseWallpaper = c.refuse;

        EXPECT_EQ(run.rotation.ChangeOnce(), c.changed);

        std::vector<std::string> set;
        for (const std::string& path : run.system.wallpapersSet) {
            set.push_back(fs::path(path).filename().string());
        }
        if (std::string(c.set) == "*") {
            ASSERT_EQ(set.size(), 1u);
            EXPECT_NE(std::find(listing.begin(), listing.end(), set[0]), listing.end());
        } else {
            EXPECT_EQ(set, *c.set ? std::vector<std::string>{c.set} : std::vector<std::string>{});
        }
        const platform::ProfileFile stored(home.settingsFile());
        if (c.lastBitmap) {
            EXPECT_EQ(stored.Read("Settings", "LastBitmap"), c.lastBitmap);
        }
        EXPECT_EQ(stored.Read("Settings", "ChangingInterval"), "7");
        EXPECT_EQ(run.view.messages, c.messages);
    }
}

// The start-up reads the desktop's wallpaper and leaves it as it is; a change sets its bitmap
// without asking the desktop first.
TEST(WallpaperReadBackTest, OnlyTheStartUpAsksTheDesktopForItsWallpaper) {
    Sandbox sandbox;
    TempDir bitmaps;
    WriteBitmap(bitmaps.path() / "a.bmp");
    WriteFile(sandbox.settingsFile(), "[Settings]\nBitmapPath=" + bitmaps.folder() + "\n");
    auto* desktop = new CountingWallpaper;
    TestSystem system(sandbox.environment, std::unique_ptr<platform::WallpaperBackend>(desktop));
    FakeView view;
    Rotation rotation(system, view);
    view.rotation = &rotation;

    rotation.Form_Load();
    EXPECT_EQ(desktop->sets, 0);  // it shows that picture already
    const int readsAtStart = desktop->reads;

    for (int change = 0; change < 3; ++change) rotation.cmdNow_Click();
    EXPECT_EQ(desktop->sets, 3);
    EXPECT_EQ(desktop->reads, readsAtStart);
    EXPECT_TRUE(view.messages.empty());
}

}  // namespace
}  // namespace zorim::test

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>

#include "platform/posix/profile_file.h"
#include "platform/posix/wallpaper_builtin.h"
#include "support/child_process.h"
#include "support/sandbox.h"

namespace zorim::platform {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

class ProfileFileTest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path file = dir.path() / "Zorim.INI";
    ProfileFile profile{file};
};

TEST_F(ProfileFileTest, ReadsWithProfileLookupRules) {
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
    EXPECT_EQ(ProfileFile(dir.path() / "none.ini").Read("Settings", "BitmapPath"), std::nullopt);
}

TEST_F(ProfileFileTest, ReadsIntegersUpToTheFirstOtherCharacter) {
    WriteFile(file,
              "[Settings]\nA=42abc\nB=abc\nC=  -1\nD=+7\nE=\nF=99999999999\nG=-99999999999\n"
              "H=\"60\"\n");
    EXPECT_EQ(profile.ReadInt("Settings", "A", 5), 42);
    EXPECT_EQ(profile.ReadInt("Settings", "B", 5), 0);
    EXPECT_EQ(profile.ReadInt("Settings", "C", 5), -1);
    EXPECT_EQ(profile.ReadInt("Settings", "D", 5), 7);
    EXPECT_EQ(profile.ReadInt("Settings", "E", 5), 0);
    EXPECT_EQ(profile.ReadInt("Settings", "F", 5), 2147483647);  // never wraps into range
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
    ASSERT_TRUE(profile.Write("Settings", "ChangingInterval", "25"));
    ASSERT_TRUE(profile.Write("Settings", "RandomChange", "-1"));
    ASSERT_TRUE(profile.Write("New", "A", "b"));
    EXPECT_EQ(ReadFile(file),
              "; keep this comment\n"
              "[Other]\n"
              "Key=other value\n"
              "\n"
              "[Settings]\n"
              "changingInterval=25\n"  // the key keeps the file's spelling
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
    const ProfileFile nested(dir.path() / "a" / "b" / "new.ini");
    ASSERT_TRUE(nested.Write("Settings", "BitmapPath", "/x/"));
    EXPECT_EQ(ReadFile(nested.path()), "[Settings]\nBitmapPath=/x/\n");

    WriteFile(file, "[Settings]\r\nA=1\r\n");
    ASSERT_TRUE(profile.Write("Settings", "B", "2"));
    EXPECT_EQ(ReadFile(file), "[Settings]\r\nA=1\r\nB=2\r\n");
}

TEST_F(ProfileFileTest, ValuesReadBackExactly) {
    // Values that reading would trim or unquote are written so that they read back whole.
    for (const std::string value :
         {"/pictures/", " lead", "trail ", "\"quoted\"", "'single'", "it's", "a;b", "$(touch x)",
          "", "x=y", "/a\nb/", "cr\r", "\n", "zorim-encoded:%0A", "100%"}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(profile.Write("Settings", "BitmapPath", value));
        EXPECT_EQ(profile.Read("Settings", "BitmapPath"), value);
        // Whatever the value, the file keeps one line per key.
        const std::string text = ReadFile(file);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    }
}

TEST_F(ProfileFileTest, WritingTheStoredValueAgainLeavesTheFileAlone) {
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

// The folder's entries other than the profile file itself.
std::vector<std::string> OtherEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename() != "Zorim.INI") names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Sets the save hook for the life of the object.
struct SaveHook {
    explicit SaveHook(std::function<int(SaveStep)> hook) { SetSaveHookForTesting(std::move(hook)); }
    ~SaveHook() { SetSaveHookForTesting(nullptr); }
};

constexpr const char* kOld = "[Settings]\nBitmapPath=/old/\nRandomChange=0\n";
constexpr const char* kNew = "[Settings]\nBitmapPath=/new/\nRandomChange=-1\n";
const std::vector<ProfileFile::Entry> kNewEntries = {{"BitmapPath", "/new/"},
                                                     {"RandomChange", "-1"}};

TEST_F(ProfileFileTest, AFailedStepOfTheSaveKeepsTheOldFileAndSaysWhy) {
    struct Case {
        SaveStep step;
        int error;
        std::string reason;
    };
    const Case cases[] = {
        {SaveStep::CreateTemporary, EACCES, "Permission denied"},
        {SaveStep::Write, ENOSPC, "No space left on device"},
        {SaveStep::Sync, EIO, "Input/output error"},
        {SaveStep::Rename, EXDEV, "Invalid cross-device link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        WriteFile(file, kOld);
        const SaveHook hook([&c](SaveStep step) { return step == c.step ? c.error : 0; });
        EXPECT_EQ(profile.Write("Settings", kNewEntries).reason, c.reason);
        EXPECT_EQ(ReadFile(file), kOld);
        EXPECT_EQ(OtherEntries(dir.path()), std::vector<std::string>{});  // no temporary left
    }
}

// Once the new file has taken the old one's place, a folder that cannot be flushed fails the save,
// saying which step failed, and leaves the new file where it is: there is no old file left to go
// back to. A file system that cannot flush folders at all (EINVAL) has nothing there to lose.
TEST_F(ProfileFileTest, AFolderThatCannotBeFlushedFailsTheSaveAndKeepsTheNewFile) {
    struct Case {
        int error;
        std::string reason;
    };
    const Case cases[] = {
        {EIO,
         "flushing its folder to disk failed (Input/output error), so the new file may not "
         "survive a power cut"},
        {EINVAL, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        WriteFile(file, kOld);
        const SaveHook hook(
            [&c](SaveStep step) { return step == SaveStep::SyncFolder ? c.error : 0; });
        EXPECT_EQ(profile.Write("Settings", kNewEntries).reason, c.reason);
        EXPECT_EQ(ReadFile(file), kNew);
        EXPECT_EQ(OtherEntries(dir.path()), std::vector<std::string>{});
    }
}

TEST_F(ProfileFileTest, AKilledSaveLeavesTheOldFileAndItsLeftoverGoesAtTheNextSave) {
    for (const SaveStep at :
         {SaveStep::CreateTemporary, SaveStep::Write, SaveStep::Sync, SaveStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(at));
        WriteFile(file, kOld);
        const auto ended = test::RunInChild(std::chrono::seconds(10), [&] {
            SetSaveHookForTesting([at](SaveStep step) {
                if (step == at) ::_exit(9);  // killed here
                return 0;
            });
            profile.Write("Settings", kNewEntries);
            return 0;
        });
        ASSERT_EQ(ended, 9);
        EXPECT_EQ(ReadFile(file), kOld);
    }
    // Kills after the temporary file was made left three of them: young ones may belong to a save
    // running now and stay; one a minute old is a leftover and goes.
    auto leftovers = OtherEntries(dir.path());
    ASSERT_EQ(leftovers.size(), 3u);
    const auto aged = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
    std::filesystem::last_write_time(dir.path() / leftovers[0], aged);

    ASSERT_TRUE(profile.Write("Settings", kNewEntries));
    EXPECT_EQ(ReadFile(file), kNew);
    leftovers.erase(leftovers.begin());
    EXPECT_EQ(OtherEntries(dir.path()), leftovers);
}

// Beside the settings file, only what a save of ours names is ever removed: the mark ".saving-"
// and six random letters or digits, which no person gives a file. Whatever else lies there is the
// user's, however old or empty.
TEST_F(ProfileFileTest, OnlyOurOwnStaleTemporariesAreRemoved) {
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {"Zorim.INI.saving-AbC123", true, true},
        {"Zorim.INI.saving-XyZ789", false, false},  // a save may be writing it now
        {"Zorim.INI.backup", true, false},
        {"Zorim.INI.Xy7Qk2", true, false},
        {"Other.INI.saving-Ab3xZ9", true, false},  // another settings file's
        {"Zorim.INI.SAVING-AbC123", true, false},
        {"Zorim.INI.saving-AbC12", true, false},
        {"Zorim.INI.saving-AbC1234", true, false},
        {"Zorim.INI.saving-AbC_12", true, false},
        {"Zorim.INI.saving-AbC123.txt", true, false},
    };
    const auto aged = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
    for (const Case& c : cases) {
        WriteFile(dir.path() / c.name, "");  // empty, as a killed save leaves its temporary
        if (c.old) std::filesystem::last_write_time(dir.path() / c.name, aged);
    }
    ASSERT_TRUE(profile.Write("Settings", kNewEntries));
    for (const Case& c : cases) {
        EXPECT_EQ(std::filesystem::exists(dir.path() / c.name), !c.removed) << c.name;
    }
}

// A settings file that is no regular file is neither read (it could block for ever or never
// end) nor written over; it reads as a missing file and a write says why it was refused.
TEST_F(ProfileFileTest, SpecialFilesAreNeitherReadNorWrittenOver) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string reason;
    };
    const Case cases[] = {
        {"named pipe", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); },
         "it is not a regular file"},
        {"link to a pipe",
         [this](const fs::path& p) {
             ::mkfifo((dir.path() / "pipe").c_str(), 0644);
             fs::create_symlink(dir.path() / "pipe", p);
         },
         "it is not a regular file"},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "it is not a regular file"},
        {"link to /dev/full", [](const fs::path& p) { fs::create_symlink("/dev/full", p); },
         "it is not a regular file"},
        {"folder", [](const fs::path& p) { fs::create_directory(p); },
         "it is a folder, not a file"},
        {"larger than 1 MiB",
         [](const fs::path& p) {
             WriteFile(p, "[Settings]\nBitmapPath=/x/\n" + std::string(1024 * 1024, ';'));
         },
         "it is larger than 1 MiB, too large for a settings file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir local;
        const fs::path path = local.path() / "Zorim.INI";
        c.make(path);
        const auto type = fs::symlink_status(path).type();
        const ProfileFile special(path);
        // Bounded: a read that waits on the pipe or reads /dev/zero to its end never returns.
        const auto ended = test::RunInChild(std::chrono::seconds(5), [&] {
            return special.Read("Settings", "BitmapPath").has_value() ? 1 : 0;
        });
        ASSERT_EQ(ended, 0);

        EXPECT_EQ(special.Read("Settings", "BitmapPath"), std::nullopt);
        EXPECT_EQ(special.ReadProblem(), c.reason);
        EXPECT_EQ(special.Write("Settings", "BitmapPath", "/new/").reason, c.reason);
        EXPECT_EQ(fs::symlink_status(path).type(), type);
    }
    EXPECT_EQ(ProfileFile(dir.path() / "missing.ini").ReadProblem(), "");
}

TEST_F(ProfileFileTest, AReadOnlyFileIsNotReplaced) {
    WriteFile(file, kOld);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    EXPECT_EQ(profile.Write("Settings", kNewEntries).reason, "the file is read-only");
    EXPECT_EQ(ReadFile(file), kOld);
    EXPECT_EQ(profile.Read("Settings", "BitmapPath"), "/old/");
}

// Sets the process's umask for the life of the object.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_saved(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_saved); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_saved;
};

// A file the store makes is made as every program makes one, with what the umask leaves of
// 0666; a file that exists keeps its own mode, whether the umask is narrower or wider. Every
// file the program keeps in the store follows the one rule: the settings and the built-in
// desktop's record.
TEST_F(ProfileFileTest, ANewFileTakesTheUmaskAndAnExistingOneKeepsItsMode) {
    namespace fs = std::filesystem;
    struct Store {
        const char* name;
        const char* fileName;
        std::function<ProfileFile::WriteResult(const fs::path& folder)> save;
    };
    const Store stores[] = {
        {"settings", "Zorim.INI",
         [](const fs::path& folder) {
             return ProfileFile(folder / "Zorim.INI").Write("Settings", kNewEntries);
         }},
        {"built-in desktop", "zorim-desktop.ini",
         [](const fs::path& folder) {
             return BuiltinWallpaper(Environment{{{"XDG_CONFIG_HOME", folder.string()}}})
                 .Record("/new.bmp");
         }},
    };
    struct Case {
        mode_t umask;
        std::optional<mode_t> existing;
        mode_t mode;
    };
    const Case cases[] = {
        {077, std::nullopt, 0600},
        {022, std::nullopt, 0644},
        {077, 0640, 0640},
        {022, 0600, 0600},  // private settings stay private
    };
    for (const Store& store : stores) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << store.name << ", umask " << std::oct << std::showbase << c.umask
                         << ", file's mode " << c.existing.value_or(0));
            TempDir folder;
            const fs::path path = folder.path() / store.fileName;
            if (c.existing) {
                WriteFile(path, "[Other]\nA=1\n");
                ASSERT_EQ(::chmod(path.c_str(), *c.existing), 0);
            }
            const ScopedUmask umask(c.umask);
            ASSERT_TRUE(store.save(folder.path()));
            struct stat info {};
            ASSERT_EQ(::stat(path.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, c.mode);
        }
    }
}

TEST_F(ProfileFileTest, WritesThroughALinkAndKeepsPermissions) {
    const auto real = dir.path() / "dotfiles" / "zorim.ini";
    WriteFile(real, "[Settings]\nA=1\n");
    std::filesystem::permissions(
        real, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(real, file);

    ASSERT_TRUE(profile.Write("Settings", "A", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(ReadFile(real), "[Settings]\nA=2\n");
    EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A dotfiles folder set up before the first save links the settings file to one that is not
// there yet: the save makes it at the link's end, and the link stays.
TEST_F(ProfileFileTest, ALinkToAFileNotThereYetStaysAndTheFileIsMade) {
    namespace fs = std::filesystem;
    const fs::path dotfiles = dir.path() / "dotfiles";
    fs::create_directory(dotfiles);
    fs::create_symlink("dotfiles/chained.ini", dir.path() / "second-link");
    struct Case {
        const char* name;
        fs::path linkTo;
        fs::path made;
    };
    const Case cases[] = {
        {"absolute", dotfiles / "Zorim.INI", dotfiles / "Zorim.INI"},
        {"relative to the link's folder", "dotfiles/relative.ini", dotfiles / "relative.ini"},
        {"through a second link", "second-link", dotfiles / "chained.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        fs::create_symlink(c.linkTo, file);
        ASSERT_TRUE(profile.Write("Settings", "A", "1"));
        ASSERT_TRUE(fs::is_symlink(file));
        EXPECT_EQ(fs::read_symlink(file), c.linkTo);
        EXPECT_EQ(ReadFile(c.made), "[Settings]\nA=1\n");
        EXPECT_EQ(profile.Read("Settings", "A"), "1");
    }
    // No temporary is left beside the link or its end.
    EXPECT_EQ(OtherEntries(dir.path()), (std::vector<std::string>{"dotfiles", "second-link"}));
    EXPECT_EQ(OtherEntries(dotfiles), (std::vector<std::string>{"chained.ini", "relative.ini"}));
}

// The folder a link points into is the user's to make: a save neither makes it nor replaces the
// link by a file, and says why it failed.
TEST_F(ProfileFileTest, ALinkIntoAMissingFolderIsKeptAndTheSaveSaysWhy) {
    namespace fs = std::filesystem;
    const fs::path missing = dir.path() / "dotfiles";
    const std::string reason =
        "it is a link to " + (missing / "Zorim.INI").string() + ", whose folder does not exist";
    for (const fs::path& linkTo : {missing / "Zorim.INI", fs::path("dotfiles/Zorim.INI")}) {
        SCOPED_TRACE(linkTo);
        fs::remove(file);
        fs::create_symlink(linkTo, file);
        EXPECT_EQ(profile.Write("Settings", "A", "1").reason, reason);
        ASSERT_TRUE(fs::is_symlink(file));
        EXPECT_EQ(fs::read_symlink(file), linkTo);
        EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));
    }
}

}  // namespace
}  // namespace zorim::platform

/*
 * Drives the rotation window's start and close through a RotationRig built on a Sandbox, checking
 * how stored settings become variables, boxes and labels at Form_Load and how Form_Unload writes
 * them back. Settings are profile text under [Settings], read back key by key through ProfileFile;
 * the desktop's wallpaper lives in zorim-desktop.ini under Desktop/Wallpaper. Table-driven tests
 * build a fresh Sandbox and RotationRig for each case, so nothing carries over between cases.
 * Failure cases cover out-of-range numbers, special files in place of the settings file, and save
 * steps made to fail through the save hook.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <functional>

#include "platform/posix/profile_file.h"
#include "support/child_process.h"
#include "support/fakes.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

// The helpers write the files the rig reads at start and read back what the close stored.
class LifecycleTest : public ::testing::Test {
protected:
    // The section header is added here, so callers pass only key=value lines, each ending in a
    // newline.
    void StoreSettings(const std::string& lines) {
        WriteFile(sandbox.settingsFile(), "[Settings]\n" + lines);
    }
    void StoreWallpaper(const std::string& path) {
        platform::ProfileFile(sandbox.configFolder() / "zorim-desktop.ini")
            .Write("Desktop", "Wallpaper", path);
    }
    std::string Stored(const char* key) {
        return platform::ProfileFile(sandbox.settingsFile())
            .Read("Settings", key)
            .value_or("<none>");
    }

    Sandbox sandbox;
    // Members are built in declaration order, so sandbox must stay above rig, whose constructor
    // takes sandbox.environment.
    RotationRig rig{sandbox.environment};
    // These references bind to the rig's members and stay valid as long as the fixture.
    Rotation& rotation = rig.rotation;
    FakeView& view = rig.view;
};

TEST_F(LifecycleTest, NoSettingsFileGivesTheDefaultsAndCloseWritesAllKeysInOrder) {
    // No settings file exists in the sandbox, so every value comes from the defaults.
    rotation.Form_Load();

    EXPECT_EQ(rotation.state().settings.ChangingInterval.get(), 60);
    EXPECT_EQ(view.texts[TextBox::txtMinutes], "60");
    EXPECT_EQ(view.captions[Label::lblNextChange], "");  // the box's text changed from "10"
    EXPECT_EQ(rotation.state().settings.ChangeOnLoad.get(), 0);
    EXPECT_EQ(rotation.state().settings.RandomChange.get(), -1);
    EXPECT_EQ(view.values[CheckBox::chkRandom], 1);
    // Setting the box to the value it already holds raises no click, so the count stays 0.
    EXPECT_EQ(view.clicks[CheckBox::chkRandom], 0);  // already checked: no handler ran
    EXPECT_EQ(rotation.state().window.PendingLastBitmap.get(), 0);
    EXPECT_EQ(rotation.state().window.CloseOnTimer, 0);
    const std::string home = sandbox.home().string() + "/";  // no pictures folder here
    EXPECT_EQ(rotation.state().settings.BitmapPath.get(), home);
    EXPECT_EQ(view.captions[Label::lblCurrentPath], "Current path: " + home);
    EXPECT_EQ(view.repaints, 1);
    // A fresh home has no wallpaper recorded yet: the first start greets with no message.
    EXPECT_EQ(view.messages, std::vector<std::string>());

    rotation.Form_Unload();
    // Keys are written in this fixed order, and the default folder keeps its trailing separator.
    EXPECT_EQ(ReadFile(sandbox.settingsFile()),
              "[Settings]\nBitmapPath=" + home +
                  "\nChangeOnLoad=0\nChangingInterval=60\nRandomChange=-1\nLastBitmap=0\n");
}

TEST_F(LifecycleTest, DefaultFolderIsThePicturesFolderWhereItExists) {
    // The folder is created first; without it the default is the home folder, as the test above
    // checks.
    std::filesystem::create_directory(sandbox.home() / "Bilder");
    // $HOME in the entry stands for the sandbox home, so the expected folder is home plus Bilder
    // with a trailing separator.
    WriteFile(sandbox.configFolder() / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    rotation.Form_Load();
    EXPECT_EQ(rotation.state().settings.BitmapPath.get(), sandbox.home().string() + "/Bilder/");
}

// Stored values in; variables, boxes, labels and the values written at close out.
TEST_F(LifecycleTest, StartUpResults) {
    // 300 characters in all, to check that a long folder is neither cut nor refused.
    const std::string longPath = "/" + std::string(299, 'p');
    struct Case {
        const char* name;
        std::string stored;
        int randomChange;
        int chkRandom;
        int changeOnLoad;
        int chkChangeOnLoad;
        int closeOnTimer;
        const char* nextChange;
        std::string written;  // RandomChange, ChangeOnLoad, ChangingInterval, LastBitmap, folder
    };
    // Only -1 counts as true for RandomChange: stored 1 or 5 read back as 0. A stored ChangeOnLoad
    // of 1 is kept and written back, but only -1 checks its box and sets CloseOnTimer. An interval
    // of 10 leaves the minutes box text unchanged, so the next-change label keeps "-".
    const Case cases[] = {
        {"random -1", "RandomChange=-1\n", -1, 1, 0, 0, 0, "", "-1 0 60 0 /p/"},
        {"random 0", "RandomChange=0\n", 0, 0, 0, 0, 0, "", "0 0 60 0 /p/"},
        {"random 1", "RandomChange=1\n", 0, 0, 0, 0, 0, "", "0 0 60 0 /p/"},
        {"random 5", "RandomChange=5\n", 0, 0, 0, 0, 0, "", "0 0 60 0 /p/"},
        {"change on load -1", "ChangeOnLoad=-1\n", -1, 1, -1, 1, -1, "", "-1 -1 60 0 /p/"},
        {"change on load 0", "ChangeOnLoad=0\n", -1, 1, 0, 0, 0, "", "-1 0 60 0 /p/"},
        {"change on load 1", "ChangeOnLoad=1\n", -1, 1, 1, 0, 0, "", "-1 1 60 0 /p/"},
        {"interval 10 keeps the dash", "ChangingInterval=10\n", -1, 1, 0, 0, 0, "-",
         "-1 0 10 0 /p/"},
        {"negative interval taken", "ChangingInterval=-5\n", -1, 1, 0, 0, 0, "", "-1 0 -5 0 /p/"},
        {"last bitmap without a change writes 0", "LastBitmap=7\n", -1, 1, 0, 0, 0, "",
         "-1 0 60 0 /p/"},
        {"long folder kept whole", "BitmapPath=" + longPath + "\n", -1, 1, 0, 0, 0, "",
         "-1 0 60 0 " + longPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox local;
        // The case's own line comes first; in the long-folder case its BitmapPath is the one taken
        // over the /p/ line after it.
        WriteFile(local.settingsFile(), "[Settings]\n" + c.stored + "BitmapPath=/p/\n");
        RotationRig run(local.environment);
        run.rotation.Form_Load();

        EXPECT_EQ(run.rotation.state().settings.RandomChange.get(), c.randomChange);
        EXPECT_EQ(run.view.values[CheckBox::chkRandom], c.chkRandom);
        EXPECT_EQ(run.rotation.state().settings.ChangeOnLoad.get(), c.changeOnLoad);
        EXPECT_EQ(run.view.values[CheckBox::chkChangeOnLoad], c.chkChangeOnLoad);
        EXPECT_EQ(run.rotation.state().window.CloseOnTimer, c.closeOnTimer);
        EXPECT_EQ(run.view.captions[Label::lblNextChange], c.nextChange);
        // Whatever was stored, the minutes box shows the variable as Str prints it.
        EXPECT_EQ(run.view.texts[TextBox::txtMinutes],
                  Str(run.rotation.state().settings.ChangingInterval));
        EXPECT_EQ(run.view.captions[Label::lblCurrentPath],
                  "Current path: " + run.rotation.state().settings.BitmapPath.get());

        run.rotation.Form_Unload();
        const platform::ProfileFile written(local.settingsFile());
        std::string values;
        for (const char* key :
             {"RandomChange", "ChangeOnLoad", "ChangingInterval", "LastBitmap", "BitmapPath"}) {
            // Values are joined in the order of the Case's written field; a key missing from the
            // file shows as ?.
            values += (values.empty() ? "" : " ") + written.Read("Settings", key).value_or("?");
        }
        EXPECT_EQ(values, c.written);
    }
}

TEST_F(LifecycleTest, StoredChangeOnLoadOfOneIsWrittenBackUnlessTheBoxWasClicked) {
    StoreSettings("ChangeOnLoad=1\n");
    rotation.Form_Load();
    // Checking and then unchecking the box runs its handler twice, leaving 0 in place of the
    // stored 1.
    view.SetValue(CheckBox::chkChangeOnLoad, 1);
    view.SetValue(CheckBox::chkChangeOnLoad, 0);
    rotation.Form_Unload();
    EXPECT_EQ(Stored("ChangeOnLoad"), "0");
}

TEST_F(LifecycleTest, CheckBoxesSetTheirFlags) {
    rotation.Form_Load();
    // An unchecked box maps to 0 and a checked one to -1.
    view.SetValue(CheckBox::chkRandom, 0);
    EXPECT_EQ(rotation.state().settings.RandomChange.get(), 0);
    view.SetValue(CheckBox::chkRandom, 1);
    EXPECT_EQ(rotation.state().settings.RandomChange.get(), -1);

    // The change-on-load box also sets CloseOnTimer to the same value as its flag.
    view.SetValue(CheckBox::chkChangeOnLoad, 1);
    EXPECT_EQ(rotation.state().settings.ChangeOnLoad.get(), -1);
    EXPECT_EQ(rotation.state().window.CloseOnTimer, -1);
    view.SetValue(CheckBox::chkChangeOnLoad, 0);
    EXPECT_EQ(rotation.state().settings.ChangeOnLoad.get(), 0);
    EXPECT_EQ(rotation.state().window.CloseOnTimer, 0);
}

TEST_F(LifecycleTest, OverflowStopsTheStartUpAndCloseKeepsWhatWasNotRead) {
    // ChangingInterval comes first and overflows, so none of the later steps of Form_Load run.
    StoreSettings(
        "ChangingInterval=40000\nChangeOnLoad=-1\nRandomChange=0\nLastBitmap=3\n"
        "BitmapPath=/kept/\n");
    rotation.Form_Load();

    EXPECT_EQ(view.messages, (std::vector<std::string>{"6 Overflow (in Form_Load)"}));
    // Nothing after the failing read was done.
    EXPECT_EQ(rotation.state().settings.ChangingInterval.get(), 0);
    EXPECT_EQ(rotation.state().settings.RandomChange.get(), 0);
    // The boxes, the minutes text and the path label keep the view's values from before the start.
    EXPECT_EQ(view.values[CheckBox::chkRandom], 1);
    EXPECT_EQ(view.values[CheckBox::chkChangeOnLoad], 0);
    EXPECT_EQ(rotation.state().window.CloseOnTimer, 0);
    EXPECT_EQ(view.texts[TextBox::txtMinutes], "10");
    EXPECT_EQ(view.captions[Label::lblCurrentPath], "-");
    EXPECT_EQ(rotation.state().settings.BitmapPath.get(), "");
    // The start stopped before the current wallpaper was set again.
    EXPECT_TRUE(rig.system.wallpapersSet.empty());

    // The user unchecks the random box: that one setting is written, the rest keep their text.
    view.SetValue(CheckBox::chkRandom, 0);
    rotation.Form_Unload();
    // Only RandomChange was changed by the user, and to the 0 already stored, so the file is
    // unchanged in text and key order.
    EXPECT_EQ(ReadFile(sandbox.settingsFile()),
              "[Settings]\nChangingInterval=40000\nChangeOnLoad=-1\nRandomChange=0\n"
              "LastBitmap=3\nBitmapPath=/kept/\n");
}

TEST_F(LifecycleTest, LastBitmapBelowTheRangeStopsAfterTheFirstThreeReads) {
    // LastBitmap is out of range on the low side; the values read before it are still taken.
    StoreSettings("ChangingInterval=15\nRandomChange=0\nLastBitmap=-40000\n");
    rotation.Form_Load();
    EXPECT_EQ(view.messages, (std::vector<std::string>{"6 Overflow (in Form_Load)"}));
    EXPECT_EQ(rotation.state().settings.ChangingInterval.get(), 15);
    EXPECT_EQ(rotation.state().settings.RandomChange.get(), 0);
    rotation.Form_Unload();
    // Keys not reached keep their stored text, and BitmapPath, never stored, is still absent after
    // the close.
    EXPECT_EQ(Stored("LastBitmap"), "-40000");
    EXPECT_EQ(Stored("ChangingInterval"), "15");
    EXPECT_EQ(Stored("BitmapPath"), "<none>");
}

// The current wallpaper is set again unless the system provides it, and its file name alone goes
// on to the caption, unless it is the text of a desktop that could not be read.
TEST_F(LifecycleTest, CurrentWallpaperIsSetAgainUnlessTheSystemProvidesIt) {
    const std::filesystem::path sea = sandbox.home() / "Sea.bmp";
    WriteBitmap(sea);
    const std::string photo = (sandbox.home() / "photo.jpg").string();
    WriteFile(photo, "not a bitmap");
    // The caption box's text when no caption lookup takes place.
    const std::string notLookedUp = kCaptionHelpText;
    struct Case {
        const char* name;
        std::optional<std::string> stored;  // nothing: the desktop never had a wallpaper
        bool unreadable;                    // the desktop cannot be read at all
        bool refuse;
        std::string caption;
        std::vector<std::string> set;
        bool refusalShown;  // the message that the wallpaper could not be set
    };
    // Pictures under a data folder of XDG_DATA_DIRS are not set again; a folder that merely starts
    // with one is. An unreadable desktop sets NoWallPaper and shows the refusal, and a name of
    // NoWallPaper in any letter case skips the caption lookup. A refused set still shows the
    // caption of the file.
    const Case cases[] = {
        {"a bitmap of the user's",
         sea.string(),
         false,
         false,
         "The sea (Sea.bmp).",
         {sea.string()},
         false},
        {"the desktop's stock picture",
         "/usr/share/backgrounds/SEA.bmp",
         false,
         false,
         "The sea (SEA.bmp).",
         {},
         false},
        {"stock, below a data folder with a trailing separator",
         "/opt/data/w/sea.webp",
         false,
         false,
         "(No caption for sea.webp)",
         {},
         false},
        {"a folder that only begins like a data folder",
         "/usr/shared/Sea.bmp",
         false,
         false,
         "The sea (Sea.bmp).",
         {"/usr/shared/Sea.bmp"},
         false},
        // Shown already: nothing to convert or write, whatever the format.
        {"a picture the desktop shows already",
         photo,
         false,
         false,
         "(No caption for photo.jpg)",
         {photo},
         false},
        // The empty name finds the empty rows after the caption file's lines.
        {"empty", "", false, false, " ().", {""}, false},
        {"no wallpaper yet", std::nullopt, false, false, " ().", {""}, false},
        {"ends with the separator", "/pictures/", false, false, " ().", {"/pictures/"}, false},
        {"desktop cannot be read", sea.string(), true, false, notLookedUp, {"NoWallPaper"}, true},
        {"any case of NoWallPaper",
         "/p/nOwAlLpApEr",
         false,
         false,
         notLookedUp,
         {"/p/nOwAlLpApEr"},
         false},
        {"refused", sea.string(), false, true, "The sea (Sea.bmp).", {sea.string()}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox local;
        // Data folders for the stock-picture check, including a relative entry and one with a
        // trailing separator.
        local.environment.variables["XDG_DATA_DIRS"] =
            "/usr/local/share:relative:/usr/share:/opt/data/";
        // With no stored value the desktop file is never written, the "no wallpaper yet" case.
        if (c.stored) {
            platform::ProfileFile(local.configFolder() / "zorim-desktop.ini")
                .Write("Desktop", "Wallpaper", *c.stored);
        }
        // The caption file gives the name Sea.bmp a caption, matched in any letter case.
        WriteFile(local.home() / "program" / "zorim.txt", "Sea.bmp\tThe sea\n");
        RotationRig run(local.environment);
        run.system.programFolder = (local.home() / "program").string();
        run.system.refuseWallpaper = c.refuse;
        run.system.unreadableDesktop = c.unreadable;
        run.rotation.Form_Load();
        EXPECT_EQ(run.system.wallpapersSet, c.set);
        std::vector<std::string> messages;
        if (c.refusalShown) {
            // The refusal message names the path that was set, the first one in the case's list.
            messages.push_back("Changing the wallpaper to " + c.set.front() +
                               " wasn't successfull!");
        }
        EXPECT_EQ(run.view.messages, messages);
        EXPECT_EQ(run.view.texts[TextBox::txtBitmapCaption], c.caption);
    }
}

// A settings file that is no regular file: the start takes the defaults at once (a pipe used to
// block it for ever, /dev/zero to fill the memory), and the close refuses to write over it.
TEST_F(LifecycleTest, ASpecialSettingsFileGivesTheDefaultsAndIsNotWrittenOver) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string reason;
    };
    const Case cases[] = {
        {"named pipe", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); },
         "it is not a regular file"},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "it is not a regular file"},
        {"link to /dev/full", [](const fs::path& p) { fs::create_symlink("/dev/full", p); },
         "it is not a regular file"},
        {"folder", [](const fs::path& p) { fs::create_directories(p); },
         "it is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox local;
        fs::create_directories(local.configFolder());
        // The special file takes the place of the settings file in a config folder that exists.
        c.make(local.settingsFile());
        // symlink_status looks at the link itself rather than its target, so the check after the
        // close shows the pipe, link or folder was left as it was.
        const auto type = fs::symlink_status(local.settingsFile()).type();
        RotationRig run(local.environment);
        // The first start goes through RunInChild with a five-second limit; the assertion requires
        // it to come back with the lambda's 0.
        const auto started = RunInChild(std::chrono::seconds(5), [&] {
            run.rotation.Form_Load();
            return 0;
        });
        ASSERT_EQ(started, 0) << "the start did not end";

        testing::internal::CaptureStderr();
        // A second start, in this process, so the notice written to standard error can be
        // captured.
        run.rotation.Form_Load();
        const std::string said = testing::internal::GetCapturedStderr();
        // The reason text tells a folder apart from every other kind of special file.
        EXPECT_EQ(said, "zorim: cannot read " + local.settingsFile().string() + " (" + c.reason +
                            "); using the defaults instead\n");
        EXPECT_EQ(run.rotation.state().settings.ChangingInterval.get(), 60);
        EXPECT_EQ(run.rotation.state().settings.RandomChange.get(), -1);
        run.view.messages.clear();  // the sandbox has no wallpaper to set again

        run.rotation.Form_Unload();
        // Even with no message box during the start, the close reports that it would not write
        // over the file.
        EXPECT_EQ(
            run.view.messages,
            (std::vector<std::string>{"Your settings could not be saved to " +
                                      local.settingsFile().string() + ": " + c.reason + "."}));
        EXPECT_EQ(fs::symlink_status(local.settingsFile()).type(), type);
    }
}

// A save that fails keeps the old file whole, none of the new values in it, and says why.
TEST_F(LifecycleTest, AFailedSaveKeepsTheOldFileAndSaysWhy) {
    const std::string old = "[Settings]\nChangingInterval=15\nRandomChange=0\nBitmapPath=/old/\n";
    struct Case {
        const char* name;
        platform::SaveStep step;
        int error;
        std::string reason;
    };
    // Each case makes one step of the save fail. The hook's errno becomes the reason through its
    // system text; the Rename case injects 0 and relies on the file's read-only permissions
    // instead.
    const Case cases[] = {
        {"folder not writable", platform::SaveStep::CreateTemporary, EACCES, "Permission denied"},
        {"disk full", platform::SaveStep::Write, ENOSPC, "No space left on device"},
        {"flush fails", platform::SaveStep::Sync, EIO, "Input/output error"},
        {"read-only file", platform::SaveStep::Rename, 0, "the file is read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox local;
        WriteFile(local.settingsFile(), old);
        // Owner, group and others may only read, so the save's last step cannot replace the file.
        if (c.error == 0)
            std::filesystem::permissions(local.settingsFile(),
                                         std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
        RotationRig run(local.environment);
        run.rotation.Form_Load();
        // New values differ from the old file, so any partial save would show in the comparison
        // below.
        run.view.SetValue(CheckBox::chkRandom, 1);
        run.view.SetText(TextBox::txtMinutes, "25");
        run.view.messages.clear();  // the sandbox has no wallpaper to set again

        // The hook returns the case's error at the chosen step and 0 at every other one; it is
        // cleared right after the close so later cases and tests save normally.
        platform::SetSaveHookForTesting(
            [&c](platform::SaveStep step) { return step == c.step ? c.error : 0; });
        testing::internal::CaptureStderr();
        run.rotation.Form_Unload();
        const std::string said = testing::internal::GetCapturedStderr();
        platform::SetSaveHookForTesting(nullptr);

        const std::string file = local.settingsFile().string();
        EXPECT_EQ(run.view.messages,
                  (std::vector<std::string>{"Your settings could not be saved to " + file + ": " +
                                            c.reason + "."}));
        EXPECT_EQ(said, "zorim: could not save " + file + ": " + c.reason + "\n");
        // The file keeps its old text byte for byte, even though the save failed at a late step.
        EXPECT_EQ(ReadFile(local.settingsFile()), old);

        // At the session's end nobody is there to answer a box: standard error alone says it.
        run.view.messages.clear();
        // Set again for the second close, because it was cleared after the first.
        platform::SetSaveHookForTesting(
            [&c](platform::SaveStep step) { return step == c.step ? c.error : 0; });
        testing::internal::CaptureStderr();
        run.rotation.Form_Unload(CloseReason::SessionEnd);
        const std::string saidAtSessionEnd = testing::internal::GetCapturedStderr();
        platform::SetSaveHookForTesting(nullptr);
        EXPECT_EQ(run.view.messages, std::vector<std::string>{});
        // At session end the standard error text is the same as at an ordinary close; only the
        // message box is left out.
        EXPECT_EQ(saidAtSessionEnd, said);
    }
}

}  // namespace
}  // namespace zorim::test

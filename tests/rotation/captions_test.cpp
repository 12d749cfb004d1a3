/*
 * Checks how Rotation loads its caption file into CaptionTable with LoadCaptions and shows a row
 * with ShowCaption. Each case builds a Run, whose RotationRig has its program folder pointed at a
 * fresh temporary folder. The case writes the file there or leaves it out, loads it, and reads the
 * caption box, the window title and the message list from the rig's FakeView. Other tests set the
 * XDG variables to choose among the user's, the system's and the program's folders, or feed lines
 * long enough to pass 16-bit limits.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "support/fakes.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;

// A rotation whose program folder is a temporary folder, so that the caption file is the test's.
class CaptionsTest : public ::testing::Test {
protected:
    struct Run {
        // Each Run has its own folder and rig, so no case sees another case's caption file or
        // table.
        explicit Run(const platform::Environment& environment) : rig(environment) {
            rig.system.programFolder = folder.path().string();
        }
        // Writes the caption file (unless there is none) and loads it.
        void Load(const std::optional<std::string>& text, const char* name = "zorim.txt") {
            // With no text nothing is written, which is how the missing-file cases are made; the
            // name parameter lets a test write the file in another letter case.
            if (text) WriteFile(folder.path() / name, *text);
            rig.rotation.LoadCaptions();
        }
        const std::vector<CaptionEntry>& table() { return rig.rotation.state().CaptionTable; }

        TempDir folder;
        RotationRig rig;
    };

    Sandbox sandbox;
};

// Returns the rows as "name|description" texts, for readable comparisons.
std::vector<std::string> Rows(const std::vector<CaptionEntry>& table) {
    std::vector<std::string> rows;
    // An empty padding row comes out as "|", which the tests use to count and trim the rows after
    // the loaded ones.
    for (const CaptionEntry& row : table) rows.push_back(row.FileName + "|" + row.Description);
    return rows;
}

TEST_F(CaptionsTest, Lookup) {
    // These are 150 characters with a two-byte letter as the 100th. The title keeps the first 100
    // characters, ending with the é, so its limit counts characters and not bytes.
    const std::string longCaption = std::string(99, 'x') + "é" + std::string(50, 'y');
    struct Case {
        const char* name;
        std::optional<std::string> file;  // nothing: no caption file
        std::string lookup;
        std::string box;
        std::string title;
    };
    // Read off the cases: names match in any letter case, accents included. Only the first tab
    // splits name from description, and blanks around it are kept. The first of two matching rows
    // wins. A found row is shown as "description (name)." with the name as it was looked up, and a
    // missing one as "(No caption for name)" with the design-time title.
    const Case cases[] = {
        {"a row for the name", "Sunset.bmp\tEvening over the lake\n", "sunset.bmp",
         "Evening over the lake (sunset.bmp).", "Evening over the lake"},
        {"no row for the name", "Sunset.bmp\tEvening over the lake\n", "forest.bmp",
         "(No caption for forest.bmp)", kDesignTitle},
        {"upper-case row", "SUNSET.BMP\tEvening\n", "sunset.bmp", "Evening (sunset.bmp).",
         "Evening"},
        {"accented letters", "ÉTÉ.BMP\tSummer\n", "été.bmp", "Summer (été.bmp).", "Summer"},
        {"line without a tab", "sunset.bmp\n", "sunset.bmp", " (sunset.bmp).", ""},
        {"blank before the tab", "sunset.bmp \tEvening\n", "sunset.bmp",
         "(No caption for sunset.bmp)", kDesignTitle},
        {"blanks after the tab", "sunset.bmp\t Evening \n", "sunset.bmp", " Evening  (sunset.bmp).",
         " Evening "},
        {"two tabs", "a.bmp\tone\ttwo\n", "a.bmp", "one\ttwo (a.bmp).", "one\ttwo"},
        {"two lines for one name", "a.bmp\tfirst\nA.bmp\tsecond\n", "a.BMP", "first (a.BMP).",
         "first"},
        {"150 characters", "a.bmp\t" + longCaption + "\n", "a.bmp", longCaption + " (a.bmp).",
         std::string(99, 'x') + "é"},
        {"after an empty line", "\nb.bmp\tB\n", "b.bmp", "B (b.bmp).", "B"},
        // The empty name, which the start-up passes for a wallpaper setting ending in a folder.
        {"empty name, no file", std::nullopt, "", "(No caption for )", kDesignTitle},
        {"empty name, empty file", "", "", "(No caption for )", kDesignTitle},
        {"empty name, bounded table", "a.bmp\tA\n", "", " ().", ""},
        {"empty name, line starting with a tab", "a.bmp\tA\n\tnameless\n", "", "nameless ().",
         "nameless"},
        {"empty name, empty line first", "\n\tnameless\n", "", " ().", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run run(sandbox.environment);
        run.Load(c.file);
        // With an empty lookup name the empty rows match too. After a one-line file the padding
        // rows give " ().", while an empty or missing file leaves no rows at all, so the caption
        // is missing.
        run.rig.rotation.ShowCaption(c.lookup);
        EXPECT_EQ(run.rig.view.texts[TextBox::txtBitmapCaption], c.box);
        EXPECT_EQ(run.rig.view.title, c.title);
        EXPECT_TRUE(run.rig.view.messages.empty());
    }
}

TEST_F(CaptionsTest, TableGrowsTenRowsAtATimeAndEndsWithEmptyRows) {
    // Each pair is lines written and table size. The table grows in steps of ten and keeps one
    // empty row beyond them, so 10 lines give 11 rows and 11 lines give 21.
    const std::pair<int, std::size_t> cases[] = {{1, 11}, {9, 11}, {10, 11}, {11, 21}, {21, 31}};
    for (const auto& [lines, rows] : cases) {
        SCOPED_TRACE(lines);
        std::string text;
        std::vector<std::string> expected;
        for (int i = 0; i < lines; ++i) {
            text += std::to_string(i) + ".bmp\t" + std::to_string(i) + "\n";
            expected.push_back(std::to_string(i) + ".bmp|" + std::to_string(i));
        }
        expected.resize(rows, "|");
        Run run(sandbox.environment);
        run.Load(text);
        EXPECT_EQ(Rows(run.table()), expected);
    }
}

// How the file's bytes become rows.
TEST_F(CaptionsTest, CaptionFileOnDisk) {
    struct Case {
        const char* name;
        const char* fileName;
        std::optional<std::string> bytes;  // nothing: no caption file
        std::vector<std::string> rows;     // the loaded rows, without the empty rows after them
    };
    // Read off the cases: the file is found in any letter case, a CR before LF is dropped, and the
    // last line needs no line end. A byte-order mark is dropped only at the very start of the
    // file. A line that is not UTF-8 is read as Windows-1252, line by line.
    const Case cases[] = {
        {"missing", "zorim.txt", std::nullopt, {}},
        {"empty", "zorim.txt", "", {}},
        {"named as the help text writes it", "Zorim.txt", "a.bmp\tA\n", {"a.bmp|A"}},
        {"crlf", "zorim.txt", "a.bmp\tA\r\nb.bmp\r\n\r\n", {"a.bmp|A", "b.bmp|", "|"}},
        {"no line end at the end", "zorim.txt", "a.bmp\tA\nb.bmp\tB", {"a.bmp|A", "b.bmp|B"}},
        {"byte-order mark, only at the start",
         "zorim.txt",
         "\xEF\xBB\xBF"
         "a.bmp\tA\n\xEF\xBB\xBF"
         "b.bmp\n",
         {"a.bmp|A",
          "\xEF\xBB\xBF"
          "b.bmp|"}},
        {"byte-order mark before a Windows-1252 line",
         "zorim.txt",
         "\xEF\xBB\xBF\xE9t\xE9.bmp\tA\n",
         {"été.bmp|A"}},
        {"Windows-1252 and UTF-8 lines",
         "zorim.txt",
         "\xE9t\xE9.bmp\tL'\xE9t\xE9 \x96 \x80\nb.bmp\tL'\xC3\xA9t\xC3\xA9\n",
         {"été.bmp|L'été – €", "b.bmp|L'été"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run run(sandbox.environment);
        run.Load(c.bytes, c.fileName);
        std::vector<std::string> rows = Rows(run.table());
        while (rows.size() > c.rows.size() && rows.back() == "|") rows.pop_back();
        EXPECT_EQ(rows, c.rows);
        EXPECT_TRUE(run.rig.view.messages.empty());
    }
}

TEST_F(CaptionsTest, UnreadableCaptionFileGivesOneMessageAndNoRows) {
    Run run(sandbox.environment);
    // A folder under the caption file's name is found but cannot be read as a file.
    fs::create_directory(run.folder.path() / "zorim.txt");
    run.Load(std::nullopt);
    EXPECT_EQ(run.rig.view.messages,
              (std::vector<std::string>{"57 Device I/O error( in LoadCaptions)"}));
    EXPECT_TRUE(run.table().empty());
    run.rig.rotation.ShowCaption("a.bmp");
    EXPECT_EQ(run.rig.view.texts[TextBox::txtBitmapCaption], "(No caption for a.bmp)");
}

// The caption file is the first found of the user's settings folder, the system's settings
// folders in their order, and the program's folder; each place finds it in any letter case.
TEST_F(CaptionsTest, FirstCaptionFileFoundInItsPlacesWins) {
    // Place values index both places and placeNames. Each file's description is its place's name,
    // so the title shows which file was read.
    enum Place { User, System1, System2, Program };
    const char* const placeNames[] = {"user", "system 1", "system 2", "program"};
    struct Case {
        const char* name;
        std::vector<std::pair<Place, const char*>> files;  // where, and under which name
        std::string caption;                               // whose file was read
        bool configHomeSet = true;                         // else the user's folder is ~/.config
        bool relativeSystemFolders = false;  // XDG_CONFIG_DIRS names them relative to here
    };
    const Case cases[] = {
        {"every place holds one",
         {{User, "zorim.txt"},
          {System1, "zorim.txt"},
          {System2, "zorim.txt"},
          {Program, "zorim.txt"}},
         "user"},
        {"the system's folders in their order",
         {{System1, "zorim.txt"}, {System2, "zorim.txt"}, {Program, "zorim.txt"}},
         "system 1"},
        {"the last system folder", {{System2, "zorim.txt"}, {Program, "zorim.txt"}}, "system 2"},
        {"the program's folder last", {{Program, "zorim.txt"}}, "program"},
        {"the user's in another letter case",
         {{User, "ZORIM.TXT"}, {Program, "zorim.txt"}},
         "user"},
        {"a system folder's in another letter case",
         {{System2, "Zorim.Txt"}, {Program, "zorim.txt"}},
         "system 2"},
        {"~/.config without XDG_CONFIG_HOME",
         {{User, "zorim.txt"}, {Program, "zorim.txt"}},
         "user",
         false},
        {"relative system folders are ignored",
         {{System1, "zorim.txt"}, {Program, "zorim.txt"}},
         "program",
         true,
         true},
        {"none anywhere", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox home;
        TempDir folders;
        const fs::path places[] = {
            c.configHomeSet ? folders.path() / "config" : home.home() / ".config",
            folders.path() / "xdg1", folders.path() / "xdg2", folders.path() / "program"};
        for (const fs::path& place : places) fs::create_directories(place);
        for (const auto& [place, fileName] : c.files) {
            WriteFile(places[place] / fileName, std::string("a.bmp\t") + placeNames[place] + "\n");
        }
        platform::Environment environment = home.environment;
        if (c.configHomeSet) {
            environment.variables["XDG_CONFIG_HOME"] = places[User].string();
        } else {
            environment.variables.erase("XDG_CONFIG_HOME");
        }
        // fs::relative makes the path relative to the current directory, and XDG_CONFIG_DIRS
        // entries of that kind are passed over.
        const auto systemFolder = [&](Place place) {
            return (c.relativeSystemFolders ? fs::relative(places[place]) : places[place]).string();
        };
        environment.variables["XDG_CONFIG_DIRS"] =
            systemFolder(System1) + ":" + systemFolder(System2);

        RotationRig rig(environment);
        rig.system.programFolder = places[Program].string();
        rig.rotation.LoadCaptions();
        rig.rotation.ShowCaption("a.bmp");
        // An empty expected caption means no file was found, so the title keeps its design-time
        // text.
        EXPECT_EQ(rig.view.title, c.caption.empty() ? kDesignTitle : c.caption);
        EXPECT_TRUE(rig.view.messages.empty());
    }
}

// A caption file that is there but cannot be read is said, not passed over for another place's.
TEST_F(CaptionsTest, AnUnreadableCaptionFileIsSaidNotPassedOver) {
    Run run(sandbox.environment);
    // The folder has the name in another letter case and still counts as the user's caption file,
    // so the readable file in the program folder is not read instead.
    fs::create_directory(sandbox.configFolder() / "Zorim.txt");
    run.Load("a.bmp\tfrom the program's folder\n");
    EXPECT_EQ(run.rig.view.messages,
              (std::vector<std::string>{"57 Device I/O error( in LoadCaptions)"}));
    EXPECT_TRUE(run.table().empty());
}

// A tab's position counts characters and must fit in 16 bits together with the position after
// it; a line that breaks this stops the loading and keeps the rows read before it.
TEST_F(CaptionsTest, TabPositionOverflowKeepsTheRowsReadBefore) {
    // Here the tab's position is 32766 and the next position is 32767, the largest 16-bit value.
    // One character more puts the next position at 32768, which overflows.
    const std::string longestName(32765, 'x');  // the tab is the 32,766th character
    const std::string longName(32766, 'x');     // the tab is the 32,767th character

    Run fits(sandbox.environment);
    std::string wide;
    // The 32765 two-byte letters make 65530 bytes but only 32765 characters, so this line fits
    // too.
    for (int i = 0; i < 32765; ++i) wide += "é";  // twice as many bytes as characters
    fits.Load("a.bmp\tA\n" + longestName + "\tlongest\n" + wide + "\twide\n");
    EXPECT_TRUE(fits.rig.view.messages.empty());
    EXPECT_EQ(fits.table().at(1).Description, "longest");
    EXPECT_EQ(fits.table().at(2).FileName, wide);

    Run overflows(sandbox.environment);
    overflows.Load("a.bmp\tA\n" + longName + "\tlong\nc.bmp\tC\n");
    EXPECT_EQ(overflows.rig.view.messages,
              (std::vector<std::string>{"6 Overflow( in LoadCaptions)"}));
    // The row before the long line stays, and the line after it is never read, which is why c.bmp
    // finds no caption below.
    EXPECT_EQ(Rows(overflows.table()).front(), "a.bmp|A");
    overflows.rig.rotation.ShowCaption("A.BMP");
    EXPECT_EQ(overflows.rig.view.title, "A");
    overflows.rig.rotation.ShowCaption("c.bmp");
    EXPECT_EQ(overflows.rig.view.title, kDesignTitle);
}

TEST_F(CaptionsTest, AtMost32760Rows) {
    std::string text;
    for (int i = 0; i < 32760; ++i) text += std::to_string(i) + ".bmp\t" + std::to_string(i) + "\n";

    Run full(sandbox.environment);
    full.Load(text);
    EXPECT_TRUE(full.rig.view.messages.empty());
    // The 32760 lines fill 3276 steps of ten, plus the one empty row, which makes 32761 rows.
    ASSERT_EQ(full.table().size(), 32761U);
    full.rig.rotation.ShowCaption("32759.bmp");
    EXPECT_EQ(full.rig.view.title, "32759");

    Run over(sandbox.environment);
    // The 32761st line would need the table grown to 32771 rows, past 32767. Loading stops with
    // Overflow and keeps the 32761 rows, the last of them empty.
    over.Load(text + "32760.bmp\t32760\n");
    EXPECT_EQ(over.rig.view.messages, (std::vector<std::string>{"6 Overflow( in LoadCaptions)"}));
    ASSERT_EQ(over.table().size(), 32761U);
    EXPECT_EQ(over.table().at(32759).Description, "32759");
    EXPECT_EQ(Rows(over.table()).back(), "|");
}

}  // namespace
}  // namespace zorim::test

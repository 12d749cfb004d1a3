/*
 * Tests TextFile's line reading and open errors, and ResolveIgnoringCase, on real files inside a
 * TempDir. OpenError turns the RuntimeError thrown by the TextFile constructor into its number,
 * with 0 when the open succeeds, so each case compares one value. A FIFO and /dev/zero fail at
 * open, while a folder opens and fails only at its first read, through AtEnd.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/errors.h"
#include "platform/posix/files.h"
#include "platform/text_file.h"
#include "support/sandbox.h"

namespace zorim::platform {
namespace {

using test::TempDir;
using test::WriteFile;

int OpenError(const std::filesystem::path& path) {
    try {
        TextFile file(path);
    } catch (const RuntimeError& error) {
        return error.number();
    }
    return 0;
}

TEST(TextFileTest, ReadsLinesWithoutTheirEnds) {
    TempDir dir;
    // The text mixes a CRLF end, an LF end, an empty line and a last line with no end. Four lines
    // come back, so the CR goes with the LF and the empty line is kept.
    WriteFile(dir.path() / "t.txt", "one\r\ntwo\n\nlast without end");
    TextFile file(dir.path() / "t.txt");
    std::vector<std::string> lines;
    while (!file.AtEnd()) lines.push_back(file.ReadLine());
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "last without end"}));
}

TEST(TextFileTest, OpenErrors) {
    TempDir dir;
    WriteFile(dir.path() / "empty.txt", "");
    EXPECT_EQ(OpenError(dir.path() / "empty.txt"), 0);
    // An empty file opens without error and is already at its end, so a read loop adds no line.
    EXPECT_TRUE(TextFile(dir.path() / "empty.txt").AtEnd());
    EXPECT_EQ(OpenError(dir.path() / "missing.txt"), 53);
    EXPECT_EQ(OpenError(dir.path() / "no-folder" / "x.txt"), 76);

    // A named pipe or a device in the file's place is refused at once instead of waiting.
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.txt").c_str(), 0600), 0);
    EXPECT_EQ(OpenError(dir.path() / "pipe.txt"), 75);
    // /dev/zero is a device, not a FIFO, and is refused with the same number.
    EXPECT_EQ(OpenError("/dev/zero"), 75);

    // A folder where the file should be opens but cannot be read.
    std::filesystem::create_directory(dir.path() / "folder.txt");
    TextFile folder(dir.path() / "folder.txt");
    try {
        // AtEnd performs the first read, so the folder's error surfaces here and not in the
        // constructor.
        folder.AtEnd();
        ADD_FAILURE() << "reading a folder must fail";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), 57);
    }
}

TEST(FilesTest, FixedNamesAreFoundInAnyLetterCase) {
    TempDir dir;
    WriteFile(dir.path() / "zorim.ini", "x");
    EXPECT_EQ(ResolveIgnoringCase(dir.path() / "Zorim.INI"), dir.path() / "zorim.ini");
    EXPECT_EQ(ResolveIgnoringCase(dir.path() / "zorim.ini"), dir.path() / "zorim.ini");
    // A name with no match on disk comes back unchanged rather than failing.
    EXPECT_EQ(ResolveIgnoringCase(dir.path() / "other.ini"), dir.path() / "other.ini");
}

}  // namespace
}  // namespace zorim::platform

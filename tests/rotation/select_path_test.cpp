// The folder dialog's decisions, without a window: a folder opened, a drive picked, the opening
// at the bitmap folder, each counted once by the logic itself.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fakes.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;

// The folder dialog as a list of folders over the system's real folder services: it opens what
// the logic asks and records what the logic shows.
class FakeSelectPathView : public SelectPathView {
public:
    explicit FakeSelectPathView(platform::System& system)
        : m_folders(system.folders()), path(m_folders.CurrentFolder()) {}

    std::string DirectoryPath() const override { return path; }
    void SetPath(const std::string& folder) override {
        path = m_folders.FullFolderPath(folder);
        ++reads;
    }
    void ShowDriveOf(const std::string& folder) override { drive = m_folders.DriveOf(folder); }
    void ShowCount(const std::string& text, CountLook) override { counts.push_back(text); }

private:
    platform::Folders& m_folders;

public:
    std::string path;
    std::string drive = "-";
    int reads = 0;  // times the list was read
    std::vector<std::string> counts;
};

class SelectPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "pics");
        WriteBitmap(dir.path() / "pics" / "a.bmp");
        rig.view.captions[Label::lblCurrentPath] = "-";
    }

    Sandbox sandbox;
    TempDir dir;
    RotationRig rig{sandbox.environment};
    FakeSelectPathView dialog{rig.system};
};

TEST_F(SelectPathTest, OpeningAFolderMovesTheListAndCountsOnce) {
    rig.rotation.ctrDirectory_DblClick(dialog, (dir.path() / "pics").string());
    EXPECT_EQ(dialog.path, (dir.path() / "pics").string());
    EXPECT_EQ(dialog.counts, std::vector<std::string>{"1 bitmaps found."});
    EXPECT_TRUE(rig.view.messages.empty());

    // The folder open already: read again, nothing to count.
    rig.rotation.ctrDirectory_DblClick(dialog, (dir.path() / "pics").string());
    EXPECT_EQ(dialog.counts.size(), 1u);
}

// A folder that went away between the reading of the list and the double-click is said, and the
// list is read again without it; the count keeps what it showed.
TEST_F(SelectPathTest, AFolderGoneSinceTheListWasReadIsSaidAndTheListReadAgain) {
    rig.rotation.ctrDirectory_DblClick(dialog, dir.path().string());
    const int readsBefore = dialog.reads;
    const std::string gone = (dir.path() / "gone").string();

    rig.rotation.ctrDirectory_DblClick(dialog, gone);

    EXPECT_EQ(rig.view.messages,
              std::vector<std::string>{"Folder " + gone + " cannot be opened: Path not found."});
    EXPECT_EQ(dialog.path, dir.path().string());
    EXPECT_EQ(dialog.reads, readsBefore + 1);
    EXPECT_EQ(dialog.counts, std::vector<std::string>{"No bitmap found!"});
}

TEST_F(SelectPathTest, PickingADriveMovesThereCountsAndShowsTheBitmapFolderAgain) {
    rig.RestartWith([&](RotationState& state) { state.settings.BitmapPath = dir.folder(); });
    rig.rotation.ctrDrive_Change(dialog, "/");
    EXPECT_EQ(dialog.path, "/");
    ASSERT_EQ(dialog.counts.size(), 2u);  // by the change of folder, then once more
    EXPECT_EQ(rig.view.captions[Label::lblCurrentPath], "Current path: " + dir.folder());
    EXPECT_EQ(dialog.drive, "-");
}

TEST_F(SelectPathTest, ADriveThatCannotBeReadIsSaidAndTheDriveListGoesBack) {
    rig.rotation.ctrDirectory_DblClick(dialog, (dir.path() / "pics").string());
    const std::string missing = (dir.path() / "unplugged").string();

    rig.rotation.ctrDrive_Change(dialog, missing);

    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"Drive " + missing +
                                                          " cannot be read: No such file or "
                                                          "directory."});
    EXPECT_EQ(dialog.path, (dir.path() / "pics").string());
    EXPECT_EQ(dialog.drive, rig.system.folders().DriveOf(dialog.path));
    EXPECT_EQ(rig.view.captions[Label::lblCurrentPath], "-");
}

TEST_F(SelectPathTest, TheOpeningAtTheBitmapFolderCountsOnceOrSaysTheFolderIsGone) {
    rig.RestartWith(
        [&](RotationState& state) { state.settings.BitmapPath = dir.folder() + "pics/"; });
    rig.rotation.OpenAtBitmapFolder(dialog);
    EXPECT_EQ(dialog.path, (dir.path() / "pics").string());
    EXPECT_EQ(dialog.counts, std::vector<std::string>{"1 bitmaps found."});

    const std::string gone = dir.folder() + "gone/";
    rig.RestartWith([&](RotationState& state) { state.settings.BitmapPath = gone; });
    rig.rotation.OpenAtBitmapFolder(dialog);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"Path " + gone +
                                                          " not found. The current directory "
                                                          "will be used."});
    EXPECT_EQ(dialog.counts.size(), 1u);
}

}  // namespace
}  // namespace zorim::test

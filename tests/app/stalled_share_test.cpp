// A bitmap folder on a share that stops answering (a network share, a disk gone to sleep): the
// window waits on the file system no longer than on a desktop, and the end of a session stays
// within its deadline. The share is a FUSE file system of the test's own whose listing and reads
// hold on for 20 s.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <thread>

#include "app/frmMain.h"
#include "app/frmSelectPath.h"
#include "app/message_box.h"
#include "platform/posix/profile_file.h"
#include "program_session.h"
#include "support/fakes.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kStallSeconds = 20;

// The stalled share, mounted on a folder of its own while the object lives.
class StalledShare {
public:
    explicit StalledShare(const platform::Environment& environment)
        : m_share({ZORIM_STALLED_SHARE, m_mount.path().string(), std::to_string(kStallSeconds)},
                  environment) {
        // Mounted once its root is a file system of its own.
        for (int tries = 0; tries < 100 && !Mounted(); ++tries) std::this_thread::sleep_for(50ms);
    }
    ~StalledShare() {
        // Detached first: a request still held would keep a plain unmount waiting.
        ::umount2(m_mount.path().c_str(), MNT_DETACH);
    }
    StalledShare(const StalledShare&) = delete;
    StalledShare& operator=(const StalledShare&) = delete;

    // Stops and goes on with the file system's process: while it is stopped, a request waits
    // in the kernel before the file system has read it, where the end of a process may end it.
    void Stop() { ::kill(m_share.pid(), SIGSTOP); }
    void Continue() { ::kill(m_share.pid(), SIGCONT); }

    bool Mounted() const {
        struct stat share {};
        struct stat above {};
        return ::stat(m_mount.path().c_str(), &share) == 0 &&
               ::stat(m_mount.path().parent_path().c_str(), &above) == 0 &&
               share.st_dev != above.st_dev;
    }
    std::string folder() const { return m_mount.folder(); }

private:
    TempDir m_mount;
    ChildProcess m_share;
};

// Seconds since `start`.
double SecondsSince(const QElapsedTimer& start) {
    return static_cast<double>(start.elapsed()) / 1000.0;
}

// The folder dialog as the count sees it, open on the share.
class ShareDialog : public SelectPathView {
public:
    explicit ShareDialog(std::string folder) : m_folder(std::move(folder)) {}
    std::string DirectoryPath() const override { return m_folder; }
    void SetPath(const std::string& /*path*/) override {}
    void ShowDriveOf(const std::string& /*folder*/) override {}
    void ShowCount(const std::string& text, CountLook /*look*/) override { count = text; }

    std::string count = "-";

private:
    std::string m_folder;
};

class StalledShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "mounting a FUSE file system here needs root";
        if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "no /dev/fuse";
        share = std::make_unique<StalledShare>(sandbox.environment);
        ASSERT_TRUE(share->Mounted()) << "the stalled share did not mount";
        WriteFile(sandbox.settingsFile(),
                  "[Settings]\nChangingInterval=7\nRandomChange=0\n"
                  "BitmapPath=" +
                      share->folder() + "\n");
    }

    std::string Stored(const char* key) {
        return platform::ProfileFile(sandbox.settingsFile()).Read("Settings", key).value_or("");
    }

    Sandbox sandbox;
    std::unique_ptr<StalledShare> share;
};

// The change and the folder dialog's count give up at the deadline with the device's error,
// rather than wait as long as the share does.
TEST_F(StalledShareTest, TheChangeAndTheCountGiveUpAtTheDeadline) {
    RotationRig rig(sandbox.environment);
    rig.rotation.Form_Load();
    const std::size_t setAtStart = rig.system.wallpapersSet.size();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(rig.rotation.ChangeWallpaper());
    EXPECT_LT(SecondsSince(clock), 7.0);
    EXPECT_EQ(rig.system.wallpapersSet.size(), setAtStart);

    ShareDialog dialog(share->folder());
    clock.restart();
    rig.rotation.CountHowManyBitmaps(dialog);
    EXPECT_LT(SecondsSince(clock), 7.0);
    EXPECT_EQ(dialog.count, "-");
    EXPECT_EQ(rig.view.messages,
              (std::vector<std::string>{"68 Device unavailable( in ChangeWallpaper)",
                                        "68 Device unavailable (in CountHowManyBitmaps)"}));
}

// "Set path..." on the share: the dialog opens once the listing of its folders and the count have
// been given up, each at its deadline, and says so.
TEST_F(StalledShareTest, TheFolderDialogOpensOnTheShareWithinTheDeadlines) {
    QStringList messages;
    app::SetMessagePresenterForTesting([&](const QString& text) { messages << text; });
    TestSystem system(sandbox.environment);
    app::frmMain window(system);
    window.Form_Load();
    QElapsedTimer clock;
    clock.start();
    window.cmdSetPath_Click();
    app::SetMessagePresenterForTesting(nullptr);
    EXPECT_LT(SecondsSince(clock), 12.0);
    ASSERT_NE(window.selectPathDialog(), nullptr);
    EXPECT_TRUE(window.selectPathDialog()->isVisible());
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("68 Device unavailable (in CountHowManyBitmaps)")});
    window.selectPathDialog()->close();
}

// The real program: while its change waits on the share, the window goes on answering (a second
// start is brought to the front at once), "zorim --change-now" says the change failed, and a
// log-out ends the program within the deadline with the settings written.
TEST_F(StalledShareTest, TheWindowAnswersAndTheSessionEndsWhileTheShareStalls) {
    if (!ProgramExists("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is missing";
    PrivateBus bus(sandbox.environment);
    ASSERT_TRUE(bus.connection().isConnected());
    ChildProcess window({ZORIM_PROGRAM},
                        ProgramEnvironment(sandbox.environment, Display::Offscreen));
    ASSERT_EQ(bus.WaitForOwner(), window.pid());

    QProcess command;
    QProcessEnvironment variables;
    for (const auto& [name, value] :
         ProgramEnvironment(sandbox.environment, Display::None).variables) {
        variables.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    command.setProcessEnvironment(variables);
    QElapsedTimer clock;
    clock.start();
    command.start(QStringLiteral(ZORIM_PROGRAM), {QStringLiteral("--change-now")});
    QTest::qWait(1000);  // the window is listing the share by now

    QElapsedTimer secondClock;
    secondClock.start();
    const std::optional<Ended> second =
        RunToTheEnd({}, ProgramEnvironment(sandbox.environment, Display::Offscreen));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->status, 0) << second->errors;
    EXPECT_LT(SecondsSince(secondClock), 3.0) << "the window did not answer during the listing";

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return command.state() == QProcess::NotRunning; }, kPatienceMs));
    EXPECT_EQ(command.exitCode(), 1);
    EXPECT_NE(command.readAllStandardError().indexOf("68 Device unavailable"), -1);
    EXPECT_LT(SecondsSince(clock), 8.0);

    // Again, and the session ends while this one waits on the share.
    command.start(QStringLiteral(ZORIM_PROGRAM), {QStringLiteral("--change-now")});
    QTest::qWait(1000);
    // The settings are written and the window gone within the deadline. The process itself
    // ends once the share answers the request it holds: the kernel lets nothing, not even a
    // kill, end a FUSE request that its file system has taken.
    QElapsedTimer endClock;
    endClock.start();
    ::kill(window.pid(), SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Stored("LastBitmap") == "0" && bus.Owner() == 0; },
                                kPatienceMs));
    EXPECT_LE(SecondsSince(endClock), 5.5);
    EXPECT_EQ(window.WaitFor(std::chrono::seconds(kStallSeconds + 5)), 0);
    EXPECT_EQ(Stored("ChangingInterval"), "7");
    EXPECT_EQ(Stored("RandomChange"), "0");
    EXPECT_EQ(Stored("BitmapPath"), share->folder());
    // Its command hears that the change was not made.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return command.state() == QProcess::NotRunning; }, kPatienceMs));
    EXPECT_EQ(command.exitCode(), 1);
}

// The window's own thread stuck in a system call that no deadline covers (here reading the
// settings, through a link into the share, at start): a log-out still ends the program one
// deadline later, and a start-up that never ended writes nothing over the settings.
TEST_F(StalledShareTest, ALogOutEndsTheProgramWhoseWindowIsStuckInASystemCall) {
    fs::remove(sandbox.settingsFile());
    fs::create_symlink(fs::path(share->folder()) / "Zorim.INI", sandbox.settingsFile());
    share->Stop();
    const fs::path errors = sandbox.configFolder() / "errors.txt";
    ChildProcess window({ZORIM_PROGRAM},
                        ProgramEnvironment(sandbox.environment, Display::Offscreen), errors);
    ASSERT_TRUE(CatchesSignals(window.pid()));
    std::this_thread::sleep_for(500ms);  // stuck in the settings by now

    QElapsedTimer clock;
    clock.start();
    ::kill(window.pid(), SIGTERM);
    EXPECT_EQ(window.WaitFor(20s), 0);
    EXPECT_LE(SecondsSince(clock), 6.0);
    EXPECT_NE(ReadFile(errors).find("held up for 5 s; ending now"), std::string::npos)
        << ReadFile(errors);
    share->Continue();
    EXPECT_TRUE(fs::is_symlink(sandbox.settingsFile()));
}

}  // namespace
}  // namespace zorim::test

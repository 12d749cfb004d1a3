#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>

#include "app/frmMain.h"
#include "app/message_box.h"
#include "app/session_end.h"
#include "platform/posix/linux_system.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

using app::frmMain;

// A desktop whose set holds on until the test lets it go, as a slow desktop or a large bitmap
// would: what the window does meanwhile shows.
class LatchedWallpaper : public platform::WallpaperBackend {
public:
    std::string Name() const override { return "latched"; }
    bool Set(const std::string& path) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_paths.push_back(path);
        m_mostAtOnce = std::max(m_mostAtOnce, ++m_running);
        // Let go at last all the same, so that a window that does wait for it fails, not hangs.
        if (!m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return !m_held; })) {
            m_timedOut = true;
        }
        --m_running;
        return m_accept;
    }
    std::optional<std::string> Current() override { return std::nullopt; }

    void Hold(bool accept) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_held = true;
        m_accept = accept;
    }
    void Release() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_held = false;
        }
        m_changed.notify_all();
    }
    std::vector<std::string> paths() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_paths;
    }
    // True when a set was let go by the time limit, not by the test.
    bool timedOut() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_timedOut;
    }
    int mostAtOnce() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_mostAtOnce;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_accept = true;
    std::vector<std::string> m_paths;
    int m_running = 0;
    int m_mostAtOnce = 0;
    bool m_timedOut = false;
};

class FrmMainWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteBitmap(bitmaps.path() / "a.bmp");
        WriteFile(sandbox.settingsFile(),
                  "[Settings]\nBitmapPath=" + bitmaps.folder() + "\nRandomChange=0\n");
        app::SetMessagePresenterForTesting([this](const QString& text) {
            messages << text;
            captionsAtMessage.push_back(window.Text(TextBox::txtBitmapCaption));
        });
        window.Form_Load();  // sets the desktop's current wallpaper once more: let it pass
        messages.clear();
        captionsAtMessage.clear();
    }
    void TearDown() override { app::SetMessagePresenterForTesting(nullptr); }

    // Lets the events that waited run, and any set they start end.
    void RunWaitingEvents() {
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
    }

    Sandbox sandbox;
    TempDir bitmaps;
    LatchedWallpaper* desktop = new LatchedWallpaper;
    platform::LinuxSystem system{sandbox.environment,
                                 std::unique_ptr<platform::WallpaperBackend>(desktop)};
    frmMain window{system};
    QPushButton* cmdNow = window.findChild<QPushButton*>(QStringLiteral("cmdNow"));
    QStringList messages;
    std::vector<std::string> captionsAtMessage;
};

TEST_F(FrmMainWaitTest, TicksAndClicksDuringASetWaitTheirTurn) {
    desktop->Hold(false);  // the first set is refused, once let go
    int closeTicksDuringSet = -1;
    QTimer::singleShot(0, &window, [&] {
        // The window's event loop runs while the desktop holds on: a tick and a click come.
        window.ctrTimer_Timer();
        cmdNow->click();
        closeTicksDuringSet = window.rotation().state().window.CloseTicks.value();
        desktop->Release();
    });
    cmdNow->click();

    EXPECT_EQ(closeTicksDuringSet, 0);       // the tick did not run inside the set
    ASSERT_EQ(desktop->paths().size(), 2u);  // the start-up's set, then this one
    EXPECT_EQ(desktop->paths().back(), bitmaps.folder() + "a.bmp");
    // The failure message comes first, then the caption, in the handler's own order.
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("Changing the wallpaper to a.bmp wasn't successfull!")});
    EXPECT_EQ(captionsAtMessage, std::vector<std::string>{kCaptionHelpText});
    EXPECT_EQ(window.Text(TextBox::txtBitmapCaption), "(No caption for a.bmp)");

    RunWaitingEvents();
    EXPECT_EQ(window.rotation().state().window.CloseTicks,
              1);                            // the tick ran once the handler returned
    ASSERT_EQ(desktop->paths().size(), 3u);  // and the click its own change
    EXPECT_EQ(desktop->paths().back(), bitmaps.folder() + "a.bmp");
    EXPECT_EQ(desktop->mostAtOnce(), 1);
}

TEST_F(FrmMainWaitTest, ClosingDuringASetWaitsForItThenSavesOnce) {
    desktop->Hold(true);
    bool savedDuringSet = true;
    QTimer::singleShot(0, &window, [&] {
        window.close();
        savedDuringSet = ReadFile(sandbox.settingsFile()).find("LastBitmap") != std::string::npos;
        desktop->Release();
    });
    cmdNow->click();
    EXPECT_FALSE(savedDuringSet);

    RunWaitingEvents();
    // The close that waited ran after the set: the settings hold the bitmap set.
    const std::string saved = ReadFile(sandbox.settingsFile());
    EXPECT_NE(saved.find("LastBitmap=0\n"), std::string::npos) << saved;
    EXPECT_EQ(desktop->paths().size(), 2u);
}

// A hundred presses while the desktop takes its time make one more change, not a hundred.
TEST_F(FrmMainWaitTest, PressesDuringASlowChangeCollapseIntoOne) {
    desktop->Hold(true);
    QTimer::singleShot(0, &window, [&] {
        for (int press = 0; press < 100; ++press) cmdNow->click();
        window.ctrTimer_Timer();
        desktop->Release();
    });
    cmdNow->click();
    RunWaitingEvents();

    EXPECT_FALSE(desktop->timedOut());
    // The start-up's set, the first press's change, and one change for the hundred presses.
    EXPECT_EQ(desktop->paths().size(), 3u);
    EXPECT_EQ(window.rotation().state().window.CloseTicks, 1);
}

// A desktop that does not answer within the deadline is given up: the window goes on, the change
// fails aloud, and the desktop is not asked again until it has come back.
TEST_F(FrmMainWaitTest, ADesktopThatDoesNotAnswerIsGivenUpAtTheDeadline) {
    desktop->Hold(true);
    testing::internal::CaptureStderr();
    cmdNow->click();
    EXPECT_TRUE(desktop->paths().size() == 2u && !desktop->timedOut());
    cmdNow->click();  // while the desktop still holds the first
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(desktop->paths().size(), 2u);
    EXPECT_NE(said.find("zorim: the desktop (latched) did not answer within 5 s"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("has not answered an earlier call yet"), std::string::npos) << said;
    EXPECT_EQ(
        messages,
        QStringList(2, QStringLiteral("Changing the wallpaper to a.bmp wasn't successfull!")));

    // Once the desktop has come back, it is asked again.
    desktop->Release();
    messages.clear();
    QTest::qWait(200);  // the desktop thread returns from the set it was given up on
    cmdNow->click();
    EXPECT_EQ(desktop->paths().size(), 3u);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// At log-out during a set, the window goes on waiting for the desktop in its own loop and closes
// once the set has ended: ending the program's loops at once left the settings unwritten. Last
// of these tests: once the application has been told to exit, no event loop of the process runs.
TEST_F(FrmMainWaitTest, ASessionEndDuringASetClosesOnceTheSetHasEnded) {
    const app::SessionEnd sessionEnd(window);
    desktop->Hold(true);
    bool unloadedDuringSet = true;
    // The log-out comes once the desktop has the set: the folder is listed first, in a wait of
    // its own.
    const std::size_t setsBefore = desktop->paths().size();
    QTimer signalWhenSetting;
    QObject::connect(&signalWhenSetting, &QTimer::timeout, &window, [&] {
        if (desktop->paths().size() == setsBefore) return;
        signalWhenSetting.stop();
        ::kill(::getpid(), SIGTERM);  // to the process, as a log-out sends it
        // The desktop lets the set go a while after the log-out, however loaded the machine.
        QTimer::singleShot(200, &window, [&] {
            unloadedDuringSet = window.unloaded();
            desktop->Release();
        });
    });
    signalWhenSetting.start(1);
    cmdNow->click();
    RunWaitingEvents();

    EXPECT_FALSE(desktop->timedOut());  // the test let the set go: the window's loop went on
    EXPECT_FALSE(unloadedDuringSet);
    EXPECT_TRUE(window.unloaded());
    const std::string saved = ReadFile(sandbox.settingsFile());
    EXPECT_NE(saved.find("LastBitmap=0\n"), std::string::npos) << saved;
}

}  // namespace
}  // namespace zorim::test

// The end of a session (log-out, a closed terminal, Ctrl+C) closes the real program as its close
// box does: the settings are written once and nothing is lost.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <thread>

#include "platform/profile_file.h"
#include "support/child_process.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

using namespace std::chrono_literals;

// True once the process catches SIGTERM: from then on a signal closes it in order. Read from
// the kernel's own account of the process, so the program needs no hook of its own for it.
bool CatchesSignals(pid_t pid) {
    for (int tries = 0; tries < 500; ++tries) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            if (caught & (1ULL << (SIGTERM - 1))) return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

class SessionEndTest : public ::testing::Test {
protected:
    // The program as a user starts it, drawn offscreen, on the built-in desktop.
    std::unique_ptr<ChildProcess> Start(Sandbox& home) {
        platform::Environment environment = home.environment;
        environment.variables["QT_QPA_PLATFORM"] = "offscreen";
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP"}) {
            environment.variables.erase(name);
        }
        auto program =
            std::make_unique<ChildProcess>(std::vector<std::string>{ZORIM_PROGRAM}, environment);
        EXPECT_TRUE(program->started());
        EXPECT_TRUE(CatchesSignals(program->pid()));
        return program;
    }
    std::string Stored(Sandbox& home, const char* key) {
        return platform::ProfileFile(home.settingsFile()).Read("Settings", key).value_or("<none>");
    }
};

TEST_F(SessionEndTest, EachSignalClosesTheWindowAndWritesTheSettings) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        Sandbox home;
        WriteFile(home.settingsFile(), "[Settings]\nChangingInterval=7\n");
        auto program = Start(home);
        ::kill(program->pid(), signal);
        EXPECT_EQ(program->WaitFor(20s), 0);
        EXPECT_EQ(Stored(home, "ChangingInterval"), "7");
        EXPECT_EQ(Stored(home, "RandomChange"), "-1");  // written only by the close
        EXPECT_EQ(Stored(home, "LastBitmap"), "0");
    }
}

TEST_F(SessionEndTest, ASignalWhileAMessageBoxIsOpenStillWritesTheSettings) {
    Sandbox home;
    TempDir empty;  // a change at start finds no bitmap here and says so in a message box
    WriteFile(home.settingsFile(),
              "[Settings]\nChangeOnLoad=-1\nBitmapPath=" + empty.folder() + "\n");
    auto program = Start(home);
    std::this_thread::sleep_for(300ms);  // the box opens meanwhile; the outcome is the same
    ::kill(program->pid(), SIGTERM);
    EXPECT_EQ(program->WaitFor(20s), 0);
    EXPECT_EQ(Stored(home, "ChangingInterval"), "60");
    EXPECT_EQ(Stored(home, "ChangeOnLoad"), "-1");
}

}  // namespace
}  // namespace zorim::test

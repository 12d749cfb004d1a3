// Zorim in the session: "zorim --change-now" reaches the running window over the session bus, or
// changes once with no window when none runs; a second start brings the running window to the
// front and ends; the run at log-in leaves the name to a start from the menu. The program is the
// real one, and every bus is a dbus-daemon of the test's own.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <map>

#include "app/application_bus.h"
#include "app/frmMain.h"
#include "app/message_box.h"
#include "platform/posix/profile_file.h"
#include "support/child_process.h"
#include "support/fakes.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kPatienceMs = 20'000;

// A session bus of the test's own, named in the environment, and the test's connection to it.
class PrivateBus {
public:
    explicit PrivateBus(platform::Environment& environment)
        : m_daemon({"dbus-daemon", "--session", "--nofork", "--print-address=3"}, environment) {
        const std::optional<std::string> address = m_daemon.ReadLine();
        if (!address) return;
        environment.variables["DBUS_SESSION_BUS_ADDRESS"] = *address;
        static int connections = 0;
        m_name = QStringLiteral("zorim-test-%1").arg(++connections);
        m_connection = QDBusConnection::connectToBus(QString::fromStdString(*address), m_name);
    }
    ~PrivateBus() { QDBusConnection::disconnectFromBus(m_name); }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    QDBusConnection& connection() { return m_connection; }

    // The process that holds Zorim's name; 0 while none does.
    pid_t Owner() {
        const QDBusReply<uint> pid =
            m_connection.interface()->servicePid(QString::fromLatin1(app::kApplicationId));
        return pid.isValid() ? static_cast<pid_t>(pid.value()) : 0;
    }
    pid_t WaitForOwner() {
        pid_t owner = 0;
        return QTest::qWaitFor([&] { return (owner = Owner()) != 0; }, kPatienceMs) ? owner : 0;
    }

private:
    ChildProcess m_daemon;
    QString m_name;
    QDBusConnection m_connection{QString()};
};

// How the real program is started: with a window (drawn offscreen) or as a command, which needs
// no display at all.
enum class Display { Offscreen, None };

platform::Environment ProgramEnvironment(platform::Environment environment, Display display) {
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "XDG_CURRENT_DESKTOP", "QT_QPA_PLATFORM"}) {
        environment.variables.erase(name);
    }
    if (display == Display::Offscreen) environment.variables["QT_QPA_PLATFORM"] = "offscreen";
    return environment;
}

struct Ended {
    int status = -1;
    std::string errors;  // what it wrote on standard error
};

// Runs the program to its end and gives its exit status; nothing when it had not ended within
// the test's patience (it is then killed). This process's events go on meanwhile, since the
// program may be calling a window of this process.
std::optional<Ended> RunToTheEnd(const QStringList& arguments,
                                 const platform::Environment& environment) {
    QProcessEnvironment variables;
    for (const auto& [name, value] : environment.variables) {
        variables.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    QProcess program;
    program.setProcessEnvironment(variables);
    program.start(QStringLiteral(ZORIM_PROGRAM), arguments);
    if (!QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, kPatienceMs)) {
        program.kill();
        program.waitForFinished();
        return std::nullopt;
    }
    return Ended{program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
                 program.readAllStandardError().toStdString()};
}

class ApplicationBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ProgramExists("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is missing";
        bus = std::make_unique<PrivateBus>(sandbox.environment);
        ASSERT_TRUE(bus->connection().isConnected()) << "the private bus did not start";
        app::SetMessagePresenterForTesting([this](const QString& text) { messages << text; });
        for (const auto& [name, caption] : captions) WriteBitmap(bitmaps.path() / name);
        TestSystem system(sandbox.environment);
        for (std::string name = system.Dir(bitmaps.folder() + "*.bmp"); !name.empty();
             name = system.Dir()) {
            listing.push_back(name);
        }
        WriteFile(sandbox.configFolder() / "zorim.txt",
                  "a.bmp\tAlpha\nb.bmp\tBeta\nc.bmp\tGamma\n");
        WriteSettings("ChangingInterval=5\nRandomChange=0\n");
    }
    void TearDown() override { app::SetMessagePresenterForTesting(nullptr); }

    void WriteSettings(const std::string& lines) {
        WriteFile(sandbox.settingsFile(),
                  "[Settings]\nBitmapPath=" + bitmaps.folder() + "\n" + lines);
    }
    platform::Environment Program(Display display) {
        return ProgramEnvironment(sandbox.environment, display);
    }
    // The real program with its window, once it holds the name.
    std::unique_ptr<ChildProcess> StartWindow() {
        auto program = std::make_unique<ChildProcess>(std::vector<std::string>{ZORIM_PROGRAM},
                                                      Program(Display::Offscreen));
        EXPECT_EQ(bus->WaitForOwner(), program->pid());
        return program;
    }
    // The wallpaper that the built-in desktop holds.
    std::string Wallpaper() {
        return platform::ProfileFile(sandbox.configFolder() / "zorim-desktop.ini")
            .Read("Desktop", "Wallpaper")
            .value_or("");
    }
    std::string Stored(const char* key) {
        return platform::ProfileFile(sandbox.settingsFile()).Read("Settings", key).value_or("");
    }
    std::string Bitmap(std::size_t index) { return bitmaps.folder() + listing.at(index); }
    QString CaptionOf(std::size_t index) {
        const std::string& name = listing.at(index);
        return QString::fromStdString(captions.at(name) + " (" + name + ").");
    }

    const std::map<std::string, std::string> captions{
        {"a.bmp", "Alpha"}, {"b.bmp", "Beta"}, {"c.bmp", "Gamma"}};
    Sandbox sandbox;
    TempDir bitmaps;
    std::unique_ptr<PrivateBus> bus;
    std::vector<std::string> listing;  // the order of the folder, which changes go through
    QStringList messages;
};

// The command presses the window's own "Change now!": the caption shows the new bitmap and the
// count starts again. Here the window is in this process, so that both can be read.
TEST_F(ApplicationBusTest, ChangeNowPressesTheRunningWindowsButton) {
    TestSystem system(sandbox.environment);
    app::frmMain window(system);
    window.Form_Load();
    window.show();
    app::ApplicationService service(window, bus->connection());
    ASSERT_EQ(service.TakeName(), app::ApplicationService::Claim::Taken);
    service.WindowShown();
    auto* caption = window.findChild<QPlainTextEdit*>(QStringLiteral("txtBitmapCaption"));
    auto* countdown = window.findChild<QLabel*>(QStringLiteral("lblNextChange"));
    window.ctrTimer_Timer();
    window.ctrTimer_Timer();
    ASSERT_EQ(countdown->text(), QStringLiteral("(4 minutes to next change)"));

    for (const std::size_t index : {1, 2}) {
        SCOPED_TRACE(index);
        const std::optional<Ended> command =
            RunToTheEnd({QStringLiteral("--change-now")}, Program(Display::None));
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(command->status, 0) << command->errors;
        EXPECT_TRUE(QTest::qWaitFor([&] { return caption->toPlainText() == CaptionOf(index); },
                                    kPatienceMs))
            << caption->toPlainText().toStdString();
        EXPECT_EQ(Wallpaper(), Bitmap(index));
        EXPECT_EQ(countdown->text(), QStringLiteral("(5 minutes to next change)"));
        window.ctrTimer_Timer();  // the first minute of a count started again
        EXPECT_EQ(countdown->text(), QStringLiteral("(5 minutes to next change)"));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral("\n")).toStdString();
}

TEST_F(ApplicationBusTest, ASecondStartBringsTheRunningWindowToTheFrontAndEnds) {
    TestSystem system(sandbox.environment);
    app::frmMain window(system);
    window.Form_Load();
    window.show();
    app::ApplicationService service(window, bus->connection());
    ASSERT_EQ(service.TakeName(), app::ApplicationService::Claim::Taken);
    service.WindowShown();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window.showMinimized();

    const std::optional<Ended> second = RunToTheEnd({}, Program(Display::Offscreen));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->status, 0) << second->errors;
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_EQ(bus->Owner(), ::getpid());

    // A closed window gives the name up at once, before the program has ended.
    window.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bus->Owner() == 0; }, kPatienceMs));
}

// The same with the real program on both sides: one process stays, and the change was its own,
// as the position its close stores tells (a change made by the command itself would leave the
// window's close to store 0).
TEST_F(ApplicationBusTest, TheRunningProgramTakesTheCommandAndASecondStartLeavesItAlone) {
    auto first = StartWindow();
    const pid_t pid = first->pid();

    const std::optional<Ended> command =
        RunToTheEnd({QStringLiteral("--change-now")}, Program(Display::None));
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->status, 0) << command->errors;
    EXPECT_TRUE(QTest::qWaitFor([&] { return Wallpaper() == Bitmap(1); }, kPatienceMs))
        << Wallpaper();

    const std::optional<Ended> second = RunToTheEnd({}, Program(Display::Offscreen));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->status, 0) << second->errors;
    EXPECT_EQ(first->WaitFor(0ms), std::nullopt);  // still running
    EXPECT_EQ(bus->Owner(), pid);

    ::kill(pid, SIGTERM);
    EXPECT_EQ(first->WaitFor(20s), 0);
    EXPECT_EQ(Stored("LastBitmap"), "1");
}

// With no Zorim holding the name the command changes once itself, as "Change now!" would, and
// stores the position as a close would; with no display, and with no session bus at all.
TEST_F(ApplicationBusTest, WithNoneRunningTheCommandChangesOnceWithoutAWindow) {
    TempDir empty;
    enum class Bus { Private, None, HeldByAnother };
    struct Case {
        const char* name;
        Bus bus;
        std::string settings;
        int status;
        std::string wallpaper;   // afterwards; empty: none set
        const char* lastBitmap;  // stored afterwards
        const char* errors;      // words of what it says on standard error
    };
    const Case cases[] = {
        {"the next after the stored position", Bus::Private, "RandomChange=0\nLastBitmap=1\n", 0,
         Bitmap(2), "2", ""},
        {"no session bus", Bus::None, "RandomChange=0\nLastBitmap=2\n", 0, Bitmap(0), "0", ""},
        {"a folder without bitmaps", Bus::Private,
         "BitmapPath=" + empty.folder() + "\nRandomChange=0\nLastBitmap=1\n", 1, "", "0",
         "No bitmap in the directory currently selected!"},
        // Whoever holds the name is asked, and the command changes nothing itself when it fails.
        {"the name's holder fails the call", Bus::HeldByAnother, "RandomChange=0\nLastBitmap=1\n",
         1, "", "1", "the running Zorim did not answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(sandbox.configFolder() / "zorim-desktop.ini");
        // The first BitmapPath line wins, so a case may name another folder before this one.
        WriteFile(sandbox.settingsFile(),
                  "[Settings]\n" + c.settings + "BitmapPath=" + bitmaps.folder() + "\n");
        platform::Environment environment = Program(Display::None);
        if (c.bus == Bus::None) {
            environment.variables["DBUS_SESSION_BUS_ADDRESS"] =
                "unix:path=" + (empty.path() / "no-bus").string();
        }
        // The test's connection holds the name and has nothing there to answer with.
        const QString id = QString::fromLatin1(app::kApplicationId);
        if (c.bus == Bus::HeldByAnother) {
            ASSERT_TRUE(bus->connection().registerService(id));
        }

        const std::optional<Ended> command =
            RunToTheEnd({QStringLiteral("--change-now")}, environment);
        if (c.bus == Bus::HeldByAnother) bus->connection().unregisterService(id);

        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(command->status, c.status) << command->errors;
        EXPECT_EQ(Wallpaper(), c.wallpaper);
        EXPECT_EQ(Stored("LastBitmap"), c.lastBitmap);
        EXPECT_NE(command->errors.find(c.errors), std::string::npos) << command->errors;
    }
}

// The run at log-in changes once and ends itself two minutes later; a start from the menu
// meanwhile opens a window of its own rather than bringing that one to the front.
TEST_F(ApplicationBusTest, TheRunAtLogInLeavesTheNameToAStartFromTheMenu) {
    WriteSettings("ChangeOnLoad=-1\nRandomChange=0\n");
    ChildProcess logIn({ZORIM_PROGRAM}, Program(Display::Offscreen));
    // Its change at start is the end of its start-up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Wallpaper() == Bitmap(1); }, kPatienceMs));

    ChildProcess fromTheMenu({ZORIM_PROGRAM}, Program(Display::Offscreen));
    EXPECT_TRUE(CatchesSignals(fromTheMenu.pid()));  // its window is there, and it stays
    EXPECT_EQ(logIn.WaitFor(0ms), std::nullopt);
    EXPECT_EQ(fromTheMenu.WaitFor(0ms), std::nullopt);
}

}  // namespace
}  // namespace zorim::test

// Zorim in the session: "zorim --change-now" reaches the running window over the session bus, or
// changes once with no window when none runs; a second start brings the running window to the
// front and ends; the run at log-in leaves the name to a start from the menu. The program is the
// real one, and every bus is a dbus-daemon of the test's own.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <xcb/xcb.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <map>

#include "app/application_bus.h"
#include "app/frmMain.h"
#include "app/message_box.h"
#include "platform/posix/profile_file.h"
#include "program_session.h"
#include "support/child_process.h"
#include "support/fakes.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

// A desktop that takes its time: it holds Plasma's name on the test's bus and answers each script
// after a delay, printing no picture, as a shell with no wallpaper set yet does.
class SlowPlasma : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")

public:
    SlowPlasma(QDBusConnection bus, int delayMs) : m_bus(std::move(bus)), m_delayMs(delayMs) {
        m_serving = m_bus.registerObject(QStringLiteral("/PlasmaShell"), this,
                                         QDBusConnection::ExportScriptableSlots) &&
                    m_bus.registerService(QStringLiteral("org.kde.plasmashell"));
    }
    ~SlowPlasma() override {
        m_bus.unregisterService(QStringLiteral("org.kde.plasmashell"));
        m_bus.unregisterObject(QStringLiteral("/PlasmaShell"));
    }
    bool serving() const { return m_serving; }

public slots:
    Q_SCRIPTABLE QString evaluateScript(const QString& /*script*/) {
        setDelayedReply(true);
        QTimer::singleShot(m_delayMs, this, [this, call = message()] {
            m_bus.send(call.createReply(QStringLiteral("image:\n")));
        });
        return {};
    }

private:
    QDBusConnection m_bus;
    int m_delayMs;
    bool m_serving = false;
};

// The top-level windows of Zorim's class that the X server shows.
int ShownZorimWindows(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    int shown = 0;
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
        const int count = tree != nullptr ? xcb_query_tree_children_length(tree) : 0;
        for (int i = 0; i < count; ++i) {
            const xcb_window_t window = xcb_query_tree_children(tree)[i];
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, window), nullptr);
            xcb_get_property_reply_t* name = xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 16),
                nullptr);
            const std::string instance =
                name != nullptr
                    ? std::string(static_cast<const char*>(xcb_get_property_value(name)),
                                  static_cast<std::size_t>(xcb_get_property_value_length(name)))
                    : std::string();
            if (attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                instance.starts_with(std::string("zorim\0", 6))) {
                ++shown;
            }
            std::free(attributes);
            std::free(name);
        }
        std::free(tree);
    }
    xcb_disconnect(connection);
    return shown;
}

// Impatient double-clicks, or an autostart entry and a click: ten starts at the same moment,
// while the desktop takes its time to answer the start-up. One window comes up; the others bring
// it to the front and end at once, before reading or writing anything of the settings.
TEST_F(ApplicationBusTest, TenStartsAtOnceGiveOneWindow) {
    XServer server(sandbox.environment, 640, 480);
    if (server.display().empty()) GTEST_SKIP() << server.problem();
    WriteSettings("ChangingInterval=7\nRandomChange=0\nLastBitmap=2\n");
    QProcessEnvironment variables;
    for (const auto& [name, value] : Program(Display::Offscreen).variables) {
        variables.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    variables.insert(QStringLiteral("DISPLAY"), QString::fromStdString(server.display()));
    variables.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));

    for (const int delayMs : {200, 1000}) {
        SCOPED_TRACE(delayMs);
        SlowPlasma plasma(bus->connection(), delayMs);
        ASSERT_TRUE(plasma.serving());
        const std::string settings = ReadFile(sandbox.settingsFile());
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < 10; ++i) {
            starts.push_back(std::make_unique<QProcess>());
            starts.back()->setProcessEnvironment(variables);
            starts.back()->start(QStringLiteral(ZORIM_PROGRAM), QStringList());
        }
        const auto ended = [&] {
            return std::count_if(starts.begin(), starts.end(), [](const auto& start) {
                return start->state() == QProcess::NotRunning;
            });
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended() == 9; }, kPatienceMs)) << ended();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return ShownZorimWindows(server.display()) == 1; }, kPatienceMs));
        QTest::qWait(500);  // a late second window would show by now
        EXPECT_EQ(ShownZorimWindows(server.display()), 1);
        EXPECT_EQ(ended(), 9);
        EXPECT_EQ(ReadFile(sandbox.settingsFile()), settings);  // no extra start wrote it
        for (const auto& start : starts) {
            if (start->state() == QProcess::NotRunning) {
                EXPECT_EQ(start->exitCode(), 0) << start->readAllStandardError().toStdString();
            } else {
                EXPECT_EQ(static_cast<pid_t>(start->processId()), bus->Owner());
                ::kill(static_cast<pid_t>(start->processId()), SIGTERM);
            }
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended() == 10; }, kPatienceMs));
    }
}

// The command's exit status says what became of the running window's change: 1 with what the
// window says of it when the desktop refused the bitmap, without waiting for the window's box to
// be closed.
TEST_F(ApplicationBusTest, ChangeNowFailsWhenTheRunningWindowsChangeFails) {
    TempDir broken;
    WriteFile(broken.path() / "a.bmp", "not a bitmap");
    WriteFile(broken.path() / "b.bmp", "not one either");
    WriteFile(sandbox.settingsFile(),
              "[Settings]\nRandomChange=0\nBitmapPath=" + broken.folder() + "\n");
    auto window = StartWindow();

    const std::optional<Ended> command =
        RunToTheEnd({QStringLiteral("--change-now")}, Program(Display::None));
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->status, 1);
    EXPECT_NE(command->errors.find(".bmp wasn't successfull!"), std::string::npos)
        << command->errors;
    EXPECT_EQ(window->WaitFor(std::chrono::milliseconds(0)), std::nullopt);  // its box is open
    EXPECT_EQ(Wallpaper(), "");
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

// Started by cron, a systemd unit or `env -i`, with no locale set: Qt wants a UTF-8 character
// type and, since Qt 6.5, says so in four lines at every start unless the program takes one first.
TEST_F(ApplicationBusTest, AStartWithNoLocaleSetSaysNothingOfIt) {
    WriteFile(sandbox.settingsFile(),
              "[Settings]\nRandomChange=0\nLastBitmap=0\nBitmapPath=" + bitmaps.folder() + "\n");
    platform::Environment environment = Program(Display::None);
    for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE"}) {
        environment.variables.erase(name);
    }
    const std::optional<Ended> command = RunToTheEnd({QStringLiteral("--change-now")}, environment);
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->status, 0) << command->errors;
    EXPECT_EQ(command->errors.find("locale"), std::string::npos) << command->errors;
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

#include "application_bus_test.moc"

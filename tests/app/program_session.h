#pragma once

// The real program in a session of the test's own: a private session bus, and the program run to
// its end with the test's events going on meanwhile.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QProcess>
#include <QTest>
#include <optional>
#include <string>

#include "app/application_bus.h"
#include "support/child_process.h"

namespace zorim::test {

inline constexpr int kPatienceMs = 20'000;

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

inline platform::Environment ProgramEnvironment(platform::Environment environment,
                                                Display display) {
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
inline std::optional<Ended> RunToTheEnd(const QStringList& arguments,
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

}  // namespace zorim::test

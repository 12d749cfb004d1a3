#include <QApplication>
#include <QDBusConnection>
#include <cstdio>

#include "application_bus.h"
#include "change_now.h"
#include "command_line.h"
#include "frmMain.h"
#include "platform/linux/wallpaper_detect.h"
#include "platform/posix/linux_system.h"
#include "session_end.h"

namespace {

// A second start in a session brings the running Zorim's window to the front and ends; true
// then. A running Zorim that does not answer is said, and this start goes on with a window of
// its own rather than none.
bool RaisedTheRunningWindow() {
    using Outcome = zorim::app::RunningAnswer::Outcome;
    const auto answer = zorim::app::ActivateRunning(QDBusConnection::sessionBus());
    if (answer.outcome == Outcome::Failed) {
        std::fprintf(stderr, "zorim: %s\n", answer.problem.toUtf8().constData());
    }
    return answer.outcome == Outcome::Done;
}

}  // namespace

int main(int argc, char* argv[]) {
    const auto command = zorim::app::HandleCommandLine(argc, argv);
    if (const int* status = std::get_if<int>(&command)) return *status;
    if (std::get<zorim::app::Command>(command) == zorim::app::Command::ChangeNow) {
        return zorim::app::ChangeNowCommand(argc, argv);
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorim"));
    QApplication::setDesktopFileName(QStringLiteral("zorim"));
    if (RaisedTheRunningWindow()) return 0;

    using namespace zorim::platform;
    const Environment environment = Environment::FromProcess();
    auto wallpaper = ChooseWallpaperBackend(environment);
    std::fprintf(stderr, "zorim: desktop: %s\n", wallpaper->Describe().c_str());
    LinuxSystem system(environment, std::move(wallpaper));

    zorim::app::frmMain window(system);
    const zorim::app::SessionEnd sessionEnd(window);
    window.Form_Load();
    // The session may have ended while the start-up waited on a message box: the window has
    // closed and written the settings then, and is not shown again.
    if (window.unloaded()) return 0;
    // The run that changes once at log-in and ends itself leaves the name alone, so that a
    // start from the menu meanwhile opens a window that stays.
    zorim::app::ApplicationService service(window, QDBusConnection::sessionBus());
    if (!window.rotation().EndsItself()) service.Publish();
    window.show();
    return QApplication::exec();
}

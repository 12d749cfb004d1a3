#include <QApplication>
#include <QDBusConnection>
#include <cstdio>
#include <cstdlib>

#include "application_bus.h"
#include "change_now.h"
#include "command_line.h"
#include "frmMain.h"
#include "platform/linux/desktops/desktop_choice.h"
#include "platform/posix/linux_system.h"
#include "session_end.h"

namespace {

using zorim::app::ApplicationService;

// One window in a session, however many starts come at once: the first to take the session's
// name keeps its window; a later one asks that Zorim to bring its window to the front and ends
// (false then). A Zorim holding the name that does not answer is said, and this start goes on
// with a window of its own rather than none.
bool TakeTheSessionsName(ApplicationService& service) {
    using Outcome = zorim::app::RunningAnswer::Outcome;
    // The holder may end between our try and our call: then the name is free to take again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (service.TakeName() != ApplicationService::Claim::HeldByAnother) return true;
        const auto answer = zorim::app::ActivateRunning(QDBusConnection::sessionBus());
        if (answer.outcome == Outcome::Done) return false;
        if (answer.outcome == Outcome::Failed) {
            std::fprintf(stderr, "zorim: %s; this window runs without the session's name\n",
                         answer.problem.toUtf8().constData());
            return true;
        }
    }
    std::fprintf(stderr,
                 "zorim: the session's name kept changing hands; this window runs "
                 "without it\n");
    return true;
}

// Qt needs a UTF-8 character type. Where no locale is set at all (cron, a systemd unit, `env -i`)
// it takes C.UTF-8 itself, but says so at every start; it is taken here first, quietly, before
// any thread runs. A locale the user set, UTF-8 or not, stays as it is.
void TakeUtf8CharacterTypeWhereNoLocaleIsSet() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return;
    }
    ::setenv("LC_CTYPE", "C.UTF-8", 1);
}

}  // namespace

int main(int argc, char* argv[]) {
    TakeUtf8CharacterTypeWhereNoLocaleIsSet();
    const auto command = zorim::app::HandleCommandLine(argc, argv);
    if (const int* status = std::get_if<int>(&command)) return *status;
    if (std::get<zorim::app::Command>(command) == zorim::app::Command::ChangeNow) {
        return zorim::app::ChangeNowCommand(argc, argv);
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorim"));
    QApplication::setDesktopFileName(QStringLiteral("zorim"));

    using namespace zorim::platform;
    const Environment environment = Environment::FromProcess();
    auto wallpaper = ChooseWallpaperBackend(environment);
    std::fprintf(stderr, "zorim: desktop: %s\n", wallpaper->Describe().c_str());
    LinuxSystem system(environment, std::move(wallpaper));

    zorim::app::frmMain window(system);
    const zorim::app::SessionEnd sessionEnd(window);
    ApplicationService service(window, QDBusConnection::sessionBus());
    // The name is taken before the desktop is asked anything, so that starts at the same moment
    // cannot all find it free. The run that changes once at log-in and ends itself leaves it
    // alone, so that a start from the menu meanwhile opens a window that stays.
    if (!window.rotation().StoredToEndItself() && !TakeTheSessionsName(service)) return 0;
    window.Form_Load();
    // The session may have ended while the start-up waited on a message box: the window has
    // closed and written the settings then, and is not shown again.
    if (window.unloaded()) return 0;
    // A start-up that stopped early keeps the window open whatever was stored: it takes the
    // name after all.
    if (!service.holdsName() && !window.rotation().EndsItself()) {
        if (!TakeTheSessionsName(service)) return 0;
    }
    window.show();
    service.WindowShown();
    return QApplication::exec();
}

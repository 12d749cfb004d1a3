#include <QApplication>
#include <cstdio>

#include "command_line.h"
#include "frmMain.h"
#include "platform/linux/wallpaper_detect.h"
#include "platform/posix/linux_system.h"
#include "session_end.h"

int main(int argc, char* argv[]) {
    if (const auto status = zorim::app::HandleCommandLine(argc, argv)) return *status;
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
    window.Form_Load();
    // The session may have ended while the start-up waited on a message box: the window has
    // closed and written the settings then, and is not shown again.
    if (window.unloaded()) return 0;
    window.show();
    return QApplication::exec();
}

#include <QApplication>
#include <cstdio>

#include "command_line.h"
#include "frmMain.h"
#include "platform/linux_system.h"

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
    window.Form_Load();
    window.show();
    return QApplication::exec();
}

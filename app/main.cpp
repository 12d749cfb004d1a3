#include <QApplication>
#include <cstdio>

#include "frmMain.h"
#include "platform/linux_system.h"

int main(int argc, char* argv[]) {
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

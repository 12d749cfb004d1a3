// Zorim's start-up as the program runs it (the system, the main window, the start-up sequence,
// the window shown and painted), then the window closed again, which writes the settings.

#include <QApplication>

#include "app/frmMain.h"
#include "close_when_painted.h"
#include "platform/linux/desktops/desktop_choice.h"
#include "platform/posix/linux_system.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    using namespace zorim::platform;
    const Environment environment = Environment::FromProcess();
    LinuxSystem system(environment, ChooseWallpaperBackend(environment));

    zorim::app::frmMain window(system);
    window.Form_Load();
    new CloseWhenPainted(window);
    window.show();
    return QApplication::exec();
}

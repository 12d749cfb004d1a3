// Zorim's start-up as the program runs it (the system, the main window, the start-up sequence,
// the window shown), then the window closed again, which writes the settings.

#include <QApplication>
#include <QTimer>

#include "app/frmMain.h"
#include "platform/linux/desktops/desktop_choice.h"
#include "platform/posix/linux_system.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    using namespace zorim::platform;
    const Environment environment = Environment::FromProcess();
    LinuxSystem system(environment, ChooseWallpaperBackend(environment));

    zorim::app::frmMain window(system);
    window.Form_Load();
    window.show();
    QTimer::singleShot(0, &window, &QWidget::close);
    return QApplication::exec();
}

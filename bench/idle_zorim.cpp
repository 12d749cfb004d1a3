// Zorim as the program runs it, waiting between ticks: started, shown, and with "set" one
// "Change now!" first. Prints "ready" once it only waits, then runs until it is ended.
// Usage: idle_zorim [set]

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/frmMain.h"
#include "app/message_box.h"
#include "platform/linux/desktops/desktop_choice.h"
#include "platform/posix/linux_system.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    using namespace zorim::platform;
    const Environment environment = Environment::FromProcess();
    LinuxSystem system(environment, ChooseWallpaperBackend(environment));
    // A message would hold the run up in its box; it goes to standard error instead.
    zorim::app::SetMessagePresenterForTesting([](const QString& text) {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    });

    zorim::app::frmMain window(system);
    window.Form_Load();
    window.show();
    const bool set = argc > 1 && std::strcmp(argv[1], "set") == 0;
    QTimer::singleShot(0, &window, [&window, set] {
        if (set) window.findChild<QPushButton*>(QStringLiteral("cmdNow"))->click();
        std::puts("ready");
        std::fflush(stdout);
    });
    return QApplication::exec();
}

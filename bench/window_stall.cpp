// The window's event loop while wallpapers are set: a 10 ms timer in the main window notes the
// longest gap between two of its events during each "Change now!". The session is taken from
// the environment (a converting GNOME set, in bench/window_stall.sh); the settings file names
// the folder of bitmaps. Prints one line per set and the median of the longest gaps.
// Usage: window_stall SETS

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/frmMain.h"
#include "app/message_box.h"
#include "platform/linux/desktops/desktop_choice.h"
#include "platform/posix/linux_system.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const int sets = argc > 1 ? std::atoi(argv[1]) : 5;
    using namespace zorim::platform;
    const Environment environment = Environment::FromProcess();
    LinuxSystem system(environment, ChooseWallpaperBackend(environment));
    int messages = 0;
    zorim::app::SetMessagePresenterForTesting([&messages](const QString& text) {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        ++messages;
    });

    zorim::app::frmMain window(system);
    window.Form_Load();
    window.show();
    messages = 0;  // the start-up sets the desktop's wallpaper once more, which may be refused

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker(&window);
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, &window, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();

    auto* cmdNow = window.findChild<QPushButton*>(QStringLiteral("cmdNow"));
    std::vector<double> gaps;
    QTimer driver;
    driver.setInterval(200);
    QObject::connect(&driver, &QTimer::timeout, &window, [&] {
        const qint64 start = clock.nsecsElapsed();
        last = start;
        longest = 0;
        cmdNow->click();  // returns once the set has ended
        const qint64 end = clock.nsecsElapsed();
        longest = std::max(longest, end - last);
        gaps.push_back(static_cast<double>(longest) / 1e6);
        std::printf("set %zu: %.1f ms, longest gap between timer events %.1f ms\n", gaps.size(),
                    static_cast<double>(end - start) / 1e6, gaps.back());
        if (static_cast<int>(gaps.size()) == sets) QApplication::quit();
    });
    driver.start();
    QApplication::exec();

    std::sort(gaps.begin(), gaps.end());
    const double median = gaps.empty() ? 0 : gaps[gaps.size() / 2];
    std::printf("median longest gap %.1f ms\n", median);
    return messages == 0 ? 0 : 1;
}

// The floor for the start-up benchmark: a bare Qt Widgets program that shows a window of the
// same twelve controls as Zorim's main window, then closes it once it is painted. With --stay it
// stays open, the floor of the program waiting between ticks. Built a second time as
// bare_gnome_window, it also reads the GNOME wallpaper once through GSettings before it shows the
// window, as a GNOME client that looks at the wallpaper at start: the cost of GIO itself, for the
// record.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "close_when_painted.h"

#ifdef ZORIM_BARE_READS_GSETTINGS
#include <gio/gio.h>

// Reads the wallpaper the way any GNOME client does, through the session's settings backend.
void ReadGnomeWallpaper() {
    GSettings* settings = g_settings_new("org.gnome.desktop.background");
    gchar* uri = g_settings_get_string(settings, "picture-uri");
    std::fprintf(stderr, "wallpaper: %s\n", uri);
    g_free(uri);
    g_object_unref(settings);
}
#endif

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(423, 164);
    new QLabel(QStringLiteral("Change wallpaper every"), &window);
    new QLineEdit(QStringLiteral("10"), &window);
    new QLabel(QStringLiteral("min."), &window);
    new QLabel(QStringLiteral("-"), &window);
    new QCheckBox(QStringLiteral("Change on load"), &window);
    new QPushButton(QStringLiteral("Change now!"), &window);
    new QCheckBox(QStringLiteral("Random change"), &window);
    new QPushButton(QStringLiteral("Set path..."), &window);
    new QLabel(QStringLiteral("-"), &window);
    new QPlainTextEdit(QStringLiteral("caption"), &window);
    new QLabel(QStringLiteral("credit"), &window);
    auto* timer = new QTimer(&window);
    timer->start(60'000);

#ifdef ZORIM_BARE_READS_GSETTINGS
    ReadGnomeWallpaper();
#endif
    window.show();
    if (argc > 1 && std::strcmp(argv[1], "--stay") == 0) {
        QTimer::singleShot(0, &window, [] {
            std::puts("ready");
            std::fflush(stdout);
        });
    } else {
        new CloseWhenPainted(window);
    }
    return QApplication::exec();
}

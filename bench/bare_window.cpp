// The floor for the start-up benchmark: a bare Qt Widgets program that shows a window of the
// same twelve controls as Zorim's main window, then closes it. With --stay it stays open, the
// floor of the program waiting between ticks.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstring>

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

    window.show();
    if (argc > 1 && std::strcmp(argv[1], "--stay") == 0) {
        QTimer::singleShot(0, &window, [] {
            std::puts("ready");
            std::fflush(stdout);
        });
    } else {
        QTimer::singleShot(0, &window, &QWidget::close);
    }
    return QApplication::exec();
}

#pragma once

// The start-up benchmark's end point: the window is shown once its first frame is painted, which
// on X11 comes after the window manager has mapped it. Both sides of the benchmark end there.

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

class CloseWhenPainted : public QObject {
public:
    explicit CloseWhenPainted(QWidget& window) : QObject(&window), m_window(window) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window && event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // After the paint event has been handled, so that the frame really is drawn.
            QTimer::singleShot(0, &m_window, &QWidget::close);
        }
        return false;
    }

private:
    QWidget& m_window;
    bool m_painted = false;
};

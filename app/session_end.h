#pragma once

#include <QObject>

class QWidget;

namespace zorim::app {

// Ends the run the way the window's close box does when the session ends rather than the user:
// on SIGTERM (log-out), SIGHUP (the terminal went away), SIGINT (Ctrl+C) and on the session
// manager's request to save. The window closes, which writes the settings once, and the program
// ends, even from inside an open message box.
class SessionEnd : public QObject {
    Q_OBJECT

public:
    // Handles the signals from now on. One object for the whole program.
    explicit SessionEnd(QWidget& window);
    ~SessionEnd() override;

private:
    void Close();

    QWidget& m_window;
};

}  // namespace zorim::app

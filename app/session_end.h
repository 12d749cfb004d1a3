#pragma once

#include <QObject>

namespace zorim::app {

class frmMain;

// Ends the run the way the window's close box does when the session ends rather than the user:
// on SIGTERM (log-out), SIGHUP (the terminal went away), SIGINT (Ctrl+C) and on the session
// manager's request to save. The window closes, which writes the settings once (after a desktop
// call under way has ended, or been given up at its deadline), and the program ends, even from
// inside an open message box; a save that fails is said on standard error, never in a box. When
// the program is made to end with the window still open (the X server has gone, and Qt ends the
// process), the settings are written then, once, as at a log-out.
class SessionEnd : public QObject {
    Q_OBJECT

public:
    // Handles the signals from now on. One object for the whole program.
    explicit SessionEnd(frmMain& window);
    ~SessionEnd() override;

private:
    void Close();

    frmMain& m_window;
};

}  // namespace zorim::app

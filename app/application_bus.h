#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace zorim::app {

class frmMain;

// Zorim in the session, as the freedesktop application conventions have it: its name on the
// session bus is the application id of its metadata, and its object path is made from that id.
// One Zorim in a session holds the name; a second start and "zorim --change-now" reach it there.
inline constexpr const char* kApplicationId = "io.github.zorim.Zorim";
inline constexpr const char* kApplicationPath = "/io/github/zorim/Zorim";
// The action of the desktop entry and of "zorim --change-now": the window's "Change now!".
inline constexpr const char* kChangeNowAction = "change-now";

// What became of a call to the Zorim that holds the name.
struct RunningAnswer {
    enum class Outcome { Done, NoneRunning, Failed };
    Outcome outcome;
    QString problem;  // why it failed, for the user
};

// Asks the Zorim that holds the name on this bus to bring its window to the front (Activate), or
// to run one of its actions (ActivateAction). The bus is not asked to start one: without a Zorim
// holding the name, as without a session bus, the answer is NoneRunning. A Zorim that does not
// answer within 5 seconds counts as a failure.
RunningAnswer ActivateRunning(const QDBusConnection& bus);
RunningAnswer ActivateRunningAction(const QDBusConnection& bus, const QString& action);

// The main window's side: org.freedesktop.Application on Zorim's object path. Activate (and Open,
// since Zorim opens no files) brings the window to the front; the action "change-now" presses
// its "Change now!". The name goes when the window has closed, so that a start in the last
// moments of this run does not ask a window that is going away.
class ApplicationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    ApplicationService(frmMain& window, QDBusConnection bus);
    ~ApplicationService() override;

    // Puts the interface on the bus and takes the name. False when there is no session bus, or
    // when another Zorim took the name first: the program then runs on without it.
    bool Publish();

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                     const QVariantMap& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);

private:
    void Withdraw();

    frmMain& m_window;
    QDBusConnection m_bus;
    bool m_published = false;
};

}  // namespace zorim::app

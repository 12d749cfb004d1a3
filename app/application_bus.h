#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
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
// The action of the desktop entry: the window's "Change now!".
inline constexpr const char* kChangeNowAction = "change-now";
// Zorim's own interface on the same object, for what the conventions have no call for: a change
// whose caller hears what became of it.
inline constexpr const char* kZorimInterface = "io.github.zorim.Zorim";

// What became of a call to the Zorim that holds the name.
struct RunningAnswer {
    enum class Outcome { Done, NoneRunning, Failed };
    Outcome outcome;
    QString problem;  // why it failed, for the user
};

// Asks the Zorim that holds the name on this bus to bring its window to the front (Activate). The
// bus is not asked to start one: without a Zorim holding the name, as without a session bus, the
// answer is NoneRunning. A Zorim that does not answer within 5 seconds counts as a failure.
RunningAnswer ActivateRunning(const QDBusConnection& bus);
// Asks the Zorim that holds the name to change the wallpaper now, and waits for the change: Done
// only when the wallpaper was changed, Failed with what the window said when not.
RunningAnswer ChangeNowInRunning(const QDBusConnection& bus);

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

    enum class Claim { Taken, HeldByAnother, NoBus };
    // Puts the interfaces on the bus and takes the name, unless another Zorim holds it. Calls
    // that come before the window is shown are kept until then.
    Claim TakeName();
    bool holdsName() const { return m_holdsName; }
    // The window has been shown: a request to bring it to the front that came during the
    // start-up is carried out now.
    void WindowShown();

    // The window's answer to Zorim's own ChangeNow, sent when the change has ended or failed.
    void ChangeNow(const QDBusMessage& call);

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                     const QVariantMap& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);

private:
    void Present(const QString& activationToken);
    void Withdraw();

    frmMain& m_window;
    QDBusConnection m_bus;
    bool m_registered = false;
    bool m_holdsName = false;
    bool m_windowShown = false;
    // A request to come to the front that came before the window was shown, with its token.
    bool m_presentWhenShown = false;
    QString m_pendingToken;
};

// Zorim's own interface, beside the conventions' one on the same object.
class ZorimInterface : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.zorim.Zorim")

public:
    explicit ZorimInterface(ApplicationService& service);

public slots:
    // Changes the wallpaper as "Change now!" does; the reply, (b made, s problem), comes once the
    // change has ended.
    void ChangeNow(const QDBusMessage& call);

private:
    ApplicationService& m_service;
};

}  // namespace zorim::app

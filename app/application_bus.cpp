#include "application_bus.h"

#include <QDBusMessage>
#include <QTimer>

#include "frmMain.h"

namespace zorim::app {

namespace {

constexpr int kAnswerTimeoutMs = 5000;

QString Latin1(const char* text) {
    return QString::fromLatin1(text);
}

QString InterfaceName() {
    return QStringLiteral("org.freedesktop.Application");
}

// What lets the running window take the focus on Wayland: the token the launcher gave this
// start, passed on with the call.
QVariantMap PlatformData() {
    QVariantMap data;
    const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty()) data.insert(QStringLiteral("activation-token"), token);
    return data;
}

RunningAnswer Call(const QDBusConnection& bus, const QString& method,
                   const QVariantList& arguments) {
    using Outcome = RunningAnswer::Outcome;
    if (!bus.isConnected()) return {Outcome::NoneRunning, {}};
    QDBusMessage call = QDBusMessage::createMethodCall(
        Latin1(kApplicationId), Latin1(kApplicationPath), InterfaceName(), method);
    call.setArguments(arguments);
    // Zorim is started by a person or at log-in, never by the bus on a call's behalf.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kAnswerTimeoutMs);
    if (reply.type() != QDBusMessage::ErrorMessage) return {Outcome::Done, {}};
    // The bus answers for a name nobody holds: with "no owner" for a call that may not start
    // one, "unknown" where it found nothing to start.
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")) {
        return {Outcome::NoneRunning, {}};
    }
    return {
        Outcome::Failed,
        QStringLiteral("the running Zorim did not answer as asked: %1").arg(reply.errorMessage())};
}

}  // namespace

RunningAnswer ActivateRunning(const QDBusConnection& bus) {
    return Call(bus, QStringLiteral("Activate"), {PlatformData()});
}

RunningAnswer ActivateRunningAction(const QDBusConnection& bus, const QString& action) {
    return Call(bus, QStringLiteral("ActivateAction"), {action, QVariantList(), QVariantMap()});
}

ApplicationService::ApplicationService(frmMain& window, QDBusConnection bus)
    : m_window(window), m_bus(std::move(bus)) {
    connect(&window, &frmMain::Unloaded, this, &ApplicationService::Withdraw);
}

ApplicationService::~ApplicationService() {
    Withdraw();
}

bool ApplicationService::Publish() {
    if (!m_bus.isConnected()) return false;
    // The interface is there before the name, so that whoever sees the name can call it.
    if (!m_bus.registerObject(Latin1(kApplicationPath), this,
                              QDBusConnection::ExportScriptableSlots)) {
        return false;
    }
    if (!m_bus.registerService(Latin1(kApplicationId))) {
        m_bus.unregisterObject(Latin1(kApplicationPath));
        return false;
    }
    m_published = true;
    return true;
}

void ApplicationService::Withdraw() {
    if (!m_published) return;
    m_published = false;
    m_bus.unregisterObject(Latin1(kApplicationPath));
    // Not waited for: at the session's end the bus may answer late or not at all, and the end
    // waits on nothing; the name would go with the process in any case.
    QDBusMessage release = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
    release << Latin1(kApplicationId);
    m_bus.send(release);
}

void ApplicationService::Activate(const QVariantMap& platformData) {
    // Wayland's window system reads the token from the environment as the window asks for the
    // focus, and it is good for this once only.
    const QString token = platformData.value(QStringLiteral("activation-token")).toString();
    if (!token.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    m_window.Present();
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

void ApplicationService::ActivateAction(const QString& name, const QVariantList& /*parameter*/,
                                        const QVariantMap& /*platformData*/) {
    if (name != Latin1(kChangeNowAction)) {
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("Zorim has no action \"%1\".").arg(name));
        return;
    }
    // The caller has its answer at once; the press takes its turn in the window's order of
    // events, behind a message box or a slow desktop if need be.
    QTimer::singleShot(0, &m_window, &frmMain::cmdNow_Click);
}

void ApplicationService::Open(const QStringList& /*uris*/, const QVariantMap& platformData) {
    Activate(platformData);
}

}  // namespace zorim::app

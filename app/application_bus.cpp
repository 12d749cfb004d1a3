#include "application_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QPointer>
#include <QTimer>
#include <utility>
#include <variant>

#include "frmMain.h"

namespace zorim::app {

namespace {

constexpr int kAnswerTimeoutMs = 5000;
// A change waits for the one under way, and each may list a folder and ask a desktop, up to 5 s
// apiece; the reply comes before any message box the window opens about it.
constexpr int kChangeTimeoutMs = 25'000;

QString Latin1(const char* text) {
    return QString::fromLatin1(text);
}

QString ApplicationInterface() {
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

// The reply to a call of the running Zorim, or the reason there is none. The bus answers for a
// name nobody holds: with "no owner" for a call that may not start one, "unknown" where it found
// nothing to start.
std::variant<QDBusMessage, RunningAnswer> Call(const QDBusConnection& bus, const QString& interface,
                                               const QString& method, const QVariantList& arguments,
                                               int timeoutMs) {
    using Outcome = RunningAnswer::Outcome;
    if (!bus.isConnected()) return RunningAnswer{Outcome::NoneRunning, {}};
    QDBusMessage call = QDBusMessage::createMethodCall(Latin1(kApplicationId),
                                                       Latin1(kApplicationPath), interface, method);
    call.setArguments(arguments);
    // Zorim is started by a person or at log-in, never by the bus on a call's behalf.
    call.setAutoStartService(false);
    QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ErrorMessage) return reply;
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")) {
        return RunningAnswer{Outcome::NoneRunning, {}};
    }
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")) {
        return RunningAnswer{
            Outcome::Failed,
            QStringLiteral("the running Zorim did not answer within %1 s (a message box of its may "
                           "be waiting to be closed)")
                .arg(timeoutMs / 1000)};
    }
    return RunningAnswer{
        Outcome::Failed,
        QStringLiteral("the running Zorim did not answer as asked: %1").arg(reply.errorMessage())};
}

}  // namespace

RunningAnswer ActivateRunning(const QDBusConnection& bus) {
    const auto reply = Call(bus, ApplicationInterface(), QStringLiteral("Activate"),
                            {PlatformData()}, kAnswerTimeoutMs);
    if (const auto* answer = std::get_if<RunningAnswer>(&reply)) return *answer;
    return {RunningAnswer::Outcome::Done, {}};
}

RunningAnswer ChangeNowInRunning(const QDBusConnection& bus) {
    const auto reply =
        Call(bus, Latin1(kZorimInterface), QStringLiteral("ChangeNow"), {}, kChangeTimeoutMs);
    if (const auto* answer = std::get_if<RunningAnswer>(&reply)) return *answer;
    const QVariantList values = std::get<QDBusMessage>(reply).arguments();
    if (values.size() == 2 && values.at(0).toBool()) return {RunningAnswer::Outcome::Done, {}};
    const QString problem = values.size() == 2 ? values.at(1).toString() : QString();
    return {RunningAnswer::Outcome::Failed,
            problem.isEmpty() ? QStringLiteral("the running Zorim did not change the wallpaper")
                              : problem};
}

ApplicationService::ApplicationService(frmMain& window, QDBusConnection bus)
    : m_window(window), m_bus(std::move(bus)) {
    new ZorimInterface(*this);
    connect(&window, &frmMain::Unloaded, this, &ApplicationService::Withdraw);
}

ApplicationService::~ApplicationService() {
    Withdraw();
}

ApplicationService::Claim ApplicationService::TakeName() {
    if (!m_bus.isConnected()) return Claim::NoBus;
    // The interfaces are there before the name, so that whoever sees the name can call them.
    if (!m_registered) {
        m_registered = m_bus.registerObject(
            Latin1(kApplicationPath), this,
            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAdaptors);
        if (!m_registered) return Claim::NoBus;
    }
    // Asked once and not queued: of many starts at the same moment, the bus gives it to one.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_bus.interface()->registerService(Latin1(kApplicationId),
                                           QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) return Claim::NoBus;
    m_holdsName = reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return m_holdsName ? Claim::Taken : Claim::HeldByAnother;
}

void ApplicationService::WindowShown() {
    m_windowShown = true;
    if (!m_presentWhenShown) return;
    m_presentWhenShown = false;
    Present(std::exchange(m_pendingToken, QString()));
}

void ApplicationService::Withdraw() {
    if (m_registered) m_bus.unregisterObject(Latin1(kApplicationPath));
    m_registered = false;
    if (!m_holdsName) return;
    m_holdsName = false;
    // Not waited for: at the session's end the bus may answer late or not at all, and the end
    // waits on nothing; the name would go with the process in any case.
    QDBusMessage release = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
    release << Latin1(kApplicationId);
    m_bus.send(release);
}

void ApplicationService::Activate(const QVariantMap& platformData) {
    const QString token = platformData.value(QStringLiteral("activation-token")).toString();
    // The start-up is still under way: the window comes to the front once it is shown, which it
    // will be then anyway.
    if (!m_windowShown) {
        m_presentWhenShown = true;
        m_pendingToken = token;
        return;
    }
    Present(token);
}

void ApplicationService::Present(const QString& activationToken) {
    // Wayland's window system reads the token from the environment as the window asks for the
    // focus, and it is good for this once only.
    if (!activationToken.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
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
    QTimer::singleShot(0, &m_window, qOverload<>(&frmMain::cmdNow_Click));
}

void ApplicationService::Open(const QStringList& /*uris*/, const QVariantMap& platformData) {
    Activate(platformData);
}

void ApplicationService::ChangeNow(const QDBusMessage& call) {
    call.setDelayedReply(true);
    // The press takes its turn in the window's order of events, as from the button; the reply
    // goes out when the change has ended, or as soon as the window has something to say of it.
    QTimer::singleShot(0, &m_window, [this, call, bus = m_bus]() mutable {
        m_window.cmdNow_Click([call, bus](bool made, const QString& problem) mutable {
            bus.send(call.createReply(QVariantList{made, problem}));
        });
    });
}

ZorimInterface::ZorimInterface(ApplicationService& service)
    : QDBusAbstractAdaptor(&service), m_service(service) {}

void ZorimInterface::ChangeNow(const QDBusMessage& call) {
    m_service.ChangeNow(call);
}

}  // namespace zorim::app

#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/c_owner.h"
#include "platform/posix/environment.h"
#include "program_run.h"

namespace zorim::platform {

// One connection to the session bus of an environment (DBUS_SESSION_BUS_ADDRESS, else the bus
// socket in XDG_RUNTIME_DIR), opened at the first call and opened again when it broke, so that a
// backend neither pays for a new connection per call nor stays cut off after the bus restarted.
class SessionBus {
public:
    // How long one call may take before it counts as failed: a desktop that hangs must not hold
    // the program.
    static constexpr int kTimeoutMs = 5000;

    explicit SessionBus(const Environment& environment);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Calls the method and gives its reply, owned by the caller; null on failure, with the reason
    // in problem() ("... did not answer within 5 s", "... is not running", ...).
    GVariant* Call(const char* service, const char* object, const char* interface,
                   const char* method, GVariant* arguments, const GVariantType* replyType);

    // What a watch is told: the signal's name and its arguments, owned by the bus.
    using Heard = std::function<void(const char* signal, GVariant* arguments)>;
    // Watches the signals of `interface` at `object` whose first argument is `firstArgument`,
    // on the connection open now; `heard` runs for each on the calling thread's GLib context,
    // as it dispatches (see GLibCalls). A watch replaces the one before. False, with the reason
    // in problem(), when the bus cannot be reached.
    bool Watch(const char* interface, const char* object, const char* firstArgument, Heard heard);
    // Whether the watch still listens: a connection opened again after it broke has none, and
    // what came meanwhile was not heard.
    bool watching() const;

    // Whether a process owns `name` on the bus. The owner found is kept with its process, and
    // the bus is asked again only once that process has ended or the connection was opened anew:
    // a desktop that runs costs no call, and one that crashed or was killed is seen at once.
    // Nothing, with the reason in problem(), when the bus cannot be asked.
    std::optional<bool> HasOwner(const std::string& name);

    const std::string& problem() const { return m_problem; }
    // The D-Bus name of the error the service answered the last failed call with, if it did
    // answer ("org.xfce.Xfconf.Error.PropertyNotFound"); empty otherwise.
    const std::string& remoteError() const { return m_remoteError; }

private:
    GDBusConnection* Connection();

    Environment m_environment;
    void Unwatch();

    GObjectOwner<GDBusConnection> m_connection;
    guint m_watch = 0;  // the subscription on m_connection, 0 for none
    // What the watch runs. Kept here rather than handed to GLib to free: GLib frees a
    // subscription's data only when the watching thread's context runs again, which a backend
    // being destroyed never does.
    std::unique_ptr<Heard> m_heard;
    // The processes that owned names when the bus was last asked, on m_connection.
    std::map<std::string, HeldProcess> m_owners;
    std::string m_problem;
    std::string m_remoteError;
};

}  // namespace zorim::platform

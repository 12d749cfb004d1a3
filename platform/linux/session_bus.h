#pragma once

#include <gio/gio.h>

#include <string>

#include "c_owner.h"
#include "platform/posix/wallpaper.h"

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
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Calls the method and gives its reply, owned by the caller; null on failure, with the reason
    // in problem() ("... did not answer within 5 s", "... is not running", ...).
    GVariant* Call(const char* service, const char* object, const char* interface,
                   const char* method, GVariant* arguments, const GVariantType* replyType);

    const std::string& problem() const { return m_problem; }
    // The D-Bus name of the error the service answered the last failed call with, if it did
    // answer ("org.xfce.Xfconf.Error.PropertyNotFound"); empty otherwise.
    const std::string& remoteError() const { return m_remoteError; }

private:
    GDBusConnection* Connection();

    Environment m_environment;
    GObjectOwner<GDBusConnection> m_connection;
    std::string m_problem;
    std::string m_remoteError;
};

}  // namespace zorim::platform

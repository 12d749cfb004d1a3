#include "session_bus.h"

#include <filesystem>
#include <utility>

namespace zorim::platform {

SessionBus::SessionBus(const Environment& environment) : m_environment(environment) {}

SessionBus::~SessionBus() {
    Unwatch();
}

void SessionBus::Unwatch() {
    // A signal still queued for the watch is dropped by GLib, never handed to it.
    if (m_watch != 0) g_dbus_connection_signal_unsubscribe(m_connection.get(), m_watch);
    m_watch = 0;
}

bool SessionBus::Watch(const char* interface, const char* object, const char* firstArgument,
                       Heard heard) {
    m_problem.clear();
    GDBusConnection* connection = Connection();
    if (connection == nullptr) return false;
    Unwatch();
    m_heard = std::make_unique<Heard>(std::move(heard));
    // Any sender: a signal that only looks like the service's costs the watcher no more than a
    // look of its own. GLib hands on no signal once the watch is gone, so the callback's data
    // need live only as long as the watch.
    m_watch = g_dbus_connection_signal_subscribe(
        connection, nullptr, interface, nullptr, object, firstArgument, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
           GVariant* arguments, gpointer data) { (*static_cast<Heard*>(data))(signal, arguments); },
        m_heard.get(), nullptr);
    return true;
}

bool SessionBus::watching() const {
    return m_watch != 0 && !g_dbus_connection_is_closed(m_connection.get());
}

GDBusConnection* SessionBus::Connection() {
    if (m_connection && !g_dbus_connection_is_closed(m_connection.get())) {
        return m_connection.get();
    }
    Unwatch();
    m_owners.clear();
    m_connection.reset();
    std::string address = m_environment.Get("DBUS_SESSION_BUS_ADDRESS");
    if (address.empty()) {
        const std::string runtime = m_environment.Get("XDG_RUNTIME_DIR");
        std::error_code error;
        if (runtime.empty() || !std::filesystem::exists(runtime + "/bus", error)) {
            m_problem = "no session bus was found (DBUS_SESSION_BUS_ADDRESS is not set)";
            return nullptr;
        }
        const GTextOwner escaped(g_dbus_address_escape_value((runtime + "/bus").c_str()));
        address = std::string("unix:path=") + escaped.get();
    }
    GErrorOwner error;
    m_connection.reset(g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out()));
    if (!m_connection) {
        m_problem = std::string("the session bus could not be reached: ") +
                    (error ? error->message : "unknown error");
        return nullptr;
    }
    // A broken connection must not end the program: it is opened again at the next call.
    g_dbus_connection_set_exit_on_close(m_connection.get(), FALSE);
    return m_connection.get();
}

GVariant* SessionBus::Call(const char* service, const char* object, const char* interface,
                           const char* method, GVariant* arguments, const GVariantType* replyType) {
    m_problem.clear();
    m_remoteError.clear();
    GDBusConnection* connection = Connection();
    if (connection == nullptr) {
        // The call would have taken the floating arguments over; unsent, they are dropped here.
        const GVariantOwner unsent(arguments != nullptr ? g_variant_ref_sink(arguments) : nullptr);
        return nullptr;
    }
    GErrorOwner error;
    GVariant* reply = g_dbus_connection_call_sync(connection, service, object, interface, method,
                                                  arguments, replyType, G_DBUS_CALL_FLAGS_NONE,
                                                  kTimeoutMs, nullptr, error.out());
    if (reply == nullptr) {
        const GTextOwner remote(error ? g_dbus_error_get_remote_error(error.get()) : nullptr);
        if (remote) m_remoteError = remote.get();
        if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
            m_problem = std::string(service) + " did not answer within " +
                        std::to_string(kTimeoutMs / 1000) + " s";
        } else if (g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                   g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
            m_problem = std::string(service) + " is not running on the session bus";
        } else {
            m_problem = std::string(service) + " refused the call " + method + ": " +
                        (error ? error->message : "unknown error");
        }
    }
    return reply;
}

std::optional<bool> SessionBus::HasOwner(const std::string& name) {
    m_problem.clear();
    if (Connection() == nullptr) return std::nullopt;
    if (const auto kept = m_owners.find(name); kept != m_owners.end()) {
        if (kept->second.Running()) return true;
        m_owners.erase(kept);
    }
    const GVariantOwner reply(Call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                   g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)")));
    if (!reply) {
        if (m_remoteError != "org.freedesktop.DBus.Error.NameHasNoOwner") return std::nullopt;
        m_problem.clear();
        return false;
    }
    guint32 pid = 0;
    g_variant_get(reply.get(), "(u)", &pid);
    // Kept only where the process can be held from here: an owner in another process namespace
    // is asked about at each call instead.
    if (HeldProcess owner(static_cast<pid_t>(pid)); owner.held()) {
        m_owners.insert_or_assign(name, std::move(owner));
    }
    return true;
}

}  // namespace zorim::platform

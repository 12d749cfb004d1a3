// Stands in for a desktop's session manager on a test's session bus: owns
// org.gnome.SessionManager and says the session runs, which some desktops' helpers wait for
// before they draw (Cinnamon's background helper among them). Writes "ready" to descriptor 3 once
// the name is its own, and runs until it is ended.
//
//     session_manager_stand_in

#include <gio/gio.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr const char* kInterface = R"(<node>
  <interface name="org.gnome.SessionManager">
    <method name="IsSessionRunning"><arg type="b" direction="out"/></method>
    <method name="RegisterClient">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
  </interface>
</node>)";

void Answer(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
            GVariant*, GDBusMethodInvocation* invocation, gpointer) {
    if (g_strcmp0(method, "IsSessionRunning") == 0) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", TRUE));
    } else {
        // A helper that registers goes on to work as in any session.
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(o)", "/org/gnome/SessionManager/Client1"));
    }
}

}  // namespace

int main() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::fprintf(stderr, "session_manager_stand_in: %s\n", error->message);
        return 1;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
    static const GDBusInterfaceVTable kVTable = {Answer, nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, "/org/gnome/SessionManager", node->interfaces[0],
                                      &kVTable, nullptr, nullptr, nullptr);
    GVariant* owner = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.gnome.SessionManager", 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (owner == nullptr) {
        std::fprintf(stderr, "session_manager_stand_in: %s\n", error->message);
        return 1;
    }
    guint32 answer = 0;
    g_variant_get(owner, "(u)", &answer);
    g_variant_unref(owner);
    if (answer != 1) {  // not the primary owner: another session manager is there
        std::fprintf(stderr, "session_manager_stand_in: the name is taken\n");
        return 1;
    }
    if (::write(3, "ready\n", 6) != 6) return 1;
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
    return 0;
}

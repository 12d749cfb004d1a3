// Must not compile: the logic's targets see no GLib.
#include <glib.h>

int main() {
    return g_strcmp0("", "");
}

// Must not compile: the images' library sees no GLib, so its tests need no desktop's libraries.
#include <glib.h>

int main() {
    return g_strcmp0("", "");
}

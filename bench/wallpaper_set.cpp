// Sets one wallpaper through one of the program's desktop backends and ends: what the
// wallpaper benchmarks time and measure against other wallpaper setters.
// Usage: wallpaper_set x11|gnome PATH   (the session is taken from the environment)
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/linux/desktops/wallpaper_gsettings.h"
#include "platform/linux/x11/wallpaper_x11.h"

int main(int argc, char* argv[]) {
    using namespace zorim::platform;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s x11|gnome PATH\n", argv[0]);
        return 2;
    }
    const Environment environment = Environment::FromProcess();
    std::unique_ptr<WallpaperBackend> backend;
    if (std::strcmp(argv[1], "x11") == 0) {
        backend = std::make_unique<X11Wallpaper>(environment);
    } else {
        backend = std::make_unique<GSettingsWallpaper>(GSettingsFamily::Gnome, "GNOME",
                                                       Drawer::GnomeShell, environment);
    }
    return backend->Set(argv[2]) ? 0 : 1;
}

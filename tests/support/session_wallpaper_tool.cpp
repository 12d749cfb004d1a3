// Sets or reads the wallpaper through the backend chosen for the session, in a process started in
// the session of a test's own desktop, as the program itself is started in a user's session.
//
// GLib and dconf keep per-process state that a test process cannot give back: the user's folders
// are read once, and dconf keeps its first session bus (or its failure to reach one) for the life
// of the process. A test that starts its own desktop session on dconf therefore reaches its
// settings from a fresh process.
//
//     session_wallpaper_tool set PATH        exit 0 when the desktop took the file, 1 when refused
//     session_wallpaper_tool current FILE    writes the current wallpaper's path to FILE, byte for
//                                            byte; exit 0, or 1 when the desktop cannot be read

#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/desktops/desktop_choice.h"

namespace {

using zorim::platform::Environment;

int Usage() {
    std::cerr << "usage: session_wallpaper_tool set PATH | current FILE\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    const std::unique_ptr<zorim::platform::WallpaperBackend> chosen =
        zorim::platform::ChooseWallpaperBackend(Environment::FromProcess());
    zorim::platform::WallpaperBackend& wallpaper = *chosen;
    if (std::strcmp(argv[1], "set") == 0) {
        if (wallpaper.Set(argv[2])) return 0;
        std::cerr << "refused: " << wallpaper.Describe() << "\n";
        return 1;
    }
    if (std::strcmp(argv[1], "current") == 0) {
        const std::optional<std::string> current = wallpaper.Current();
        if (!current) {
            std::cerr << "unreadable: " << wallpaper.Describe() << "\n";
            return 1;
        }
        std::ofstream out(argv[2], std::ios::binary);
        out << *current;
        return out.flush() ? 0 : 1;
    }
    return Usage();
}

// The program's side of the desktop modules: each found beside the program, checked, loaded once.

#include "desktop_modules.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <variant>

namespace zorim::platform {

namespace {

namespace fs = std::filesystem;

// Stands in for a desktop whose module cannot be had: it says why at start, every change fails
// with the same reason, and the desktop's wallpaper reads as unknown.
class UnloadedWallpaper : public WallpaperBackend {
public:
    UnloadedWallpaper(ModuleDesktop desktop, std::string problem)
        : m_name(ModuleDesktopName(desktop)), m_problem(std::move(problem)) {}

    std::string Name() const override { return m_name; }
    std::string Describe() const override {
        return m_name + " (cannot be reached: " + m_problem + ")";
    }
    bool Set(const std::string&) override {
        std::fprintf(stderr, "zorim: cannot set the %s wallpaper: %s\n", m_name.c_str(),
                     m_problem.c_str());
        return false;
    }
    std::optional<std::string> Current() override { return std::nullopt; }

private:
    std::string m_name;
    std::string m_problem;
};

// The module's entry, or why there is none. Only the program's own folder is taken: never the
// working folder, nor a search path from the environment, which could load anyone's code.
std::variant<ModuleEntry, std::string> OpenModule(const char* file) {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return "the program's own folder is not known (" + error.message() + ")";
    const fs::path module = program.parent_path().parent_path() / "lib/zorim" / file;
    // Kept open for the rest of the run: the backends made by it live until the end.
    void* library = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return std::string(::dlerror());
    const auto* version = static_cast<const char*>(::dlsym(library, kModuleVersionSymbol));
    if (version == nullptr || std::strcmp(version, ZORIM_VERSION) != 0) {
        return module.string() + " is not of this version of Zorim (" ZORIM_VERSION ")";
    }
    auto entry = reinterpret_cast<ModuleEntry>(::dlsym(library, kModuleEntrySymbol));
    if (entry == nullptr) return module.string() + " has no " + kModuleEntrySymbol;
    return entry;
}

// The entry of the desktop's module, opened on the first call for one of its desktops: a
// session never maps the other module. The GIO module's desktops come first in ModuleDesktop.
const std::variant<ModuleEntry, std::string>& ModuleOf(ModuleDesktop desktop) {
    if (desktop < ModuleDesktop::Lxde) {
        static const auto gio = OpenModule("gio-desktops.so");
        return gio;
    }
    static const auto display = OpenModule("display-desktops.so");
    return display;
}

}  // namespace

std::unique_ptr<WallpaperBackend> LoadModuleWallpaper(ModuleDesktop desktop,
                                                      const Environment& environment) {
    const auto& module = ModuleOf(desktop);
    if (const auto* problem = std::get_if<std::string>(&module)) {
        return std::make_unique<UnloadedWallpaper>(desktop, *problem);
    }
    std::unique_ptr<WallpaperBackend> made(std::get<ModuleEntry>(module)(desktop, &environment));
    if (!made) return std::make_unique<UnloadedWallpaper>(desktop, "its module does not make it");
    return made;
}

}  // namespace zorim::platform

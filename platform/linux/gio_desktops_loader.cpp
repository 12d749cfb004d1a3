// The program's side of the GIO desktops' module: found beside the program, checked, loaded once.

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <variant>

#include "gio_desktops.h"

namespace zorim::platform {

namespace {

namespace fs = std::filesystem;

// Stands in for a desktop whose module cannot be loaded: it says why at start, every change
// fails with the same reason, and the desktop's wallpaper reads as unknown.
class UnloadedWallpaper : public WallpaperBackend {
public:
    UnloadedWallpaper(GioDesktop desktop, std::string problem)
        : m_name(GioDesktopName(desktop)), m_problem(std::move(problem)) {}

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
std::variant<GioModuleEntry, std::string> OpenModule() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return "the program's own folder is not known (" + error.message() + ")";
    const fs::path module = program.parent_path().parent_path() / "lib/zorim/gio-desktops.so";
    // Kept open for the rest of the run: the backends made by it live until the end.
    void* library = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return std::string(::dlerror());
    const auto* version = static_cast<const char*>(::dlsym(library, kGioModuleVersionSymbol));
    if (version == nullptr || std::strcmp(version, ZORIM_VERSION) != 0) {
        return module.string() + " is not of this version of Zorim (" ZORIM_VERSION ")";
    }
    auto entry = reinterpret_cast<GioModuleEntry>(::dlsym(library, kGioModuleEntrySymbol));
    if (entry == nullptr) return module.string() + " has no " + kGioModuleEntrySymbol;
    return entry;
}

}  // namespace

std::unique_ptr<WallpaperBackend> LoadGioWallpaper(GioDesktop desktop,
                                                   const Environment& environment) {
    static const auto module = OpenModule();
    if (const auto* problem = std::get_if<std::string>(&module)) {
        return std::make_unique<UnloadedWallpaper>(desktop, *problem);
    }
    return std::unique_ptr<WallpaperBackend>(
        std::get<GioModuleEntry>(module)(desktop, &environment));
}

}  // namespace zorim::platform

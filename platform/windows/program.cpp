// The program's own services: its folder, its text files, random numbers and the immediate end.

#include "platform/windows/win32.h"

#include <chrono>
#include <filesystem>

#include "code_page.h"
#include "windows_system.h"

namespace zorim::platform::windows {

std::string WindowsSystem::AppPath() {
    std::string path(MAX_PATH, '\0');
    // GetModuleFileNameA cuts the path to fit and returns the full buffer size when it does not
    // fit, so a length below the size means the path is whole; otherwise the buffer doubles (260,
    // then 520, ...) and the call repeats.
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.assign(path.size() * 2, '\0');
    }
    // The program's folder is the path up to its last backslash, without the backslash and the
    // file name.
    const auto slash = path.find_last_of('\\');
    return FromAnsi(slash == std::string::npos ? path : path.substr(0, slash));
}

void WindowsSystem::Randomize() {
    // Seeded from the clock's ticks, so each run draws a different series for Rnd, which returns
    // values in [0, 1).
    m_random.seed(static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

double WindowsSystem::Rnd() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_random);
}

std::unique_ptr<TextFile> WindowsSystem::OpenForInput(const std::string& path) {
    return std::make_unique<TextFile>(std::filesystem::path(ToWide(path)));
}

void WindowsSystem::End() {
    ExitProcess(0);
}

}  // namespace zorim::platform::windows

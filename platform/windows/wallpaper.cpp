// The desktop wallpaper: set through the system, which records it in the user's profile.

#include "platform/windows/win32.h"

#include "code_page.h"
#include "windows_system.h"

namespace zorim::platform::windows {

int WindowsSystem::SystemParametersInfoA(unsigned action, unsigned parameter,
                                         const std::string& value, unsigned flags) {
    std::string path = ToAnsi(value);
    return ::SystemParametersInfoA(action, parameter, path.data(), flags) ? 1 : 0;
}

bool WindowsSystem::IsSystemWallpaper(const std::string& path) {
    return !path.empty() && (path.front() == 'C' || path.front() == 'c');
}

}  // namespace zorim::platform::windows

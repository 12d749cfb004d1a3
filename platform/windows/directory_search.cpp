// The directory search, over FindFirstFileA and FindNextFileA.

#include "platform/windows/win32.h"

#include "code_page.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "windows_system.h"

namespace zorim::platform::windows {

namespace {

// * and ? over the long name, A to Z without regard to case.
bool Matches(std::string_view name, std::string_view pattern) {
    if (pattern.empty()) return name.empty();
    if (pattern.front() == '*') {
        for (std::size_t skip = 0; skip <= name.size(); ++skip) {
            if (Matches(name.substr(skip), pattern.substr(1))) return true;
        }
        return false;
    }
    if (name.empty()) return false;
    if (pattern.front() != '?' && AsciiLower(pattern.front()) != AsciiLower(name.front())) {
        return false;
    }
    return Matches(name.substr(1), pattern.substr(1));
}

// The system matches a pattern against the short 8.3 name as well as the long one, so "*.bmp"
// also finds "a.bmpx" (short name A~1.BMP) and folders: only regular files whose long name
// matches count.
bool Counts(const WIN32_FIND_DATAA& found, const std::string& namePattern) {
    return !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           Matches(found.cFileName, namePattern);
}

}  // namespace

WindowsSystem::WindowsSystem() = default;

void WindowsSystem::CloseSearch() {
    if (m_search) FindClose(m_search);
    m_search = nullptr;
}

std::string WindowsSystem::Dir(const std::string& pattern) {
    CloseSearch();
    const auto slash = pattern.find_last_of("\\/:");
    m_namePattern = ToAnsi(slash == std::string::npos ? pattern : pattern.substr(slash + 1));

    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA(ToAnsi(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        switch (GetLastError()) {
            // No match, and a folder that does not exist, list nothing.
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
            case ERROR_NO_MORE_FILES:
            case ERROR_INVALID_NAME: return {};
            case ERROR_NOT_READY: Raise(ErrorNumber::DiskNotReady);
            default: Raise(ErrorNumber::PathFileAccess);
        }
    }
    m_search = search;
    if (Counts(found, m_namePattern)) return FromAnsi(found.cFileName);
    return Dir();
}

std::string WindowsSystem::Dir() {
    WIN32_FIND_DATAA found{};
    while (m_search && FindNextFileA(m_search, &found)) {
        if (Counts(found, m_namePattern)) return FromAnsi(found.cFileName);
    }
    CloseSearch();
    return {};
}

}  // namespace zorim::platform::windows

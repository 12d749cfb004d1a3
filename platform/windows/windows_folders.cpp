/*
 * Answers the folder dialog's questions about folders and drives through the ANSI Windows calls,
 * converting each text between UTF-8 and the code page at the call. Calls that may touch a drive
 * hold a NoCriticalErrorBoxes while they run, so a drive without a medium fails instead of
 * prompting the user. Drive roots come out in the lower-case form "c:\", the same form that
 * LogicalDrives and WindowsFolders::DriveOf give, so that they compare equal.
 */
#include "windows_folders.h"

#include "platform/windows/win32.h"

#include <algorithm>

#include "code_page.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "windows_system.h"

namespace zorim::platform::windows {

namespace {

// A drive without a medium would make the system ask the user to insert one; the caller
// reports it in its own words instead.
class NoCriticalErrorBoxes {
public:
    // SetErrorMode returns the mode it replaces, and the destructor puts it back, so the quiet
    // mode lasts only as long as the object's scope.
    NoCriticalErrorBoxes() : m_old(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
    ~NoCriticalErrorBoxes() { SetErrorMode(m_old); }
    NoCriticalErrorBoxes(const NoCriticalErrorBoxes&) = delete;
    NoCriticalErrorBoxes& operator=(const NoCriticalErrorBoxes&) = delete;

private:
    UINT m_old;
};

bool IsRoot(const std::string& path) {
    return path.size() == 3 && path[1] == ':' && path[2] == '\\';
}

std::string LowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), AsciiLower);
    return text;
}

}  // namespace

std::string CurrentFolder() {
    char folder[MAX_PATH + 1] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    return FromAnsi(std::string_view(folder, length));
}

std::string FullFolderPath(const std::string& path) {
    const NoCriticalErrorBoxes quiet;
    const std::string ansi = ToAnsi(path);
    char full[MAX_PATH + 1] = {};
    const DWORD length = GetFullPathNameA(ansi.c_str(), MAX_PATH, full, nullptr);
    // A length of 0 is a failure, and one above MAX_PATH is the size the path would need; both are
    // reported as no folder.
    if (length == 0 || length > MAX_PATH) Raise(ErrorNumber::PathNotFound);
    std::string folder(full, length);
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // ERROR_NOT_READY comes from a drive without a medium, such as an empty disc drive.
        if (GetLastError() == ERROR_NOT_READY) Raise(ErrorNumber::DiskNotReady);
        Raise(ErrorNumber::PathNotFound);
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) Raise(ErrorNumber::PathNotFound);
    // "d:\games\" becomes "d:\games", while a root such as "c:\" keeps its backslash.
    if (!IsRoot(folder) && folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    // "C:\" becomes "c:\" to match the drive list.
    if (IsRoot(folder)) folder = LowerAscii(folder);
    return FromAnsi(folder);
}

std::vector<std::string> SubFolders(const std::string& folder) {
    const NoCriticalErrorBoxes quiet;
    std::vector<std::string> names;
    // The pattern is "c:\*" for a root and "c:\games\*" for any other folder.
    const std::string pattern = ToAnsi(folder) + (folder.ends_with('\\') ? "*" : "\\*");
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    // A folder that cannot be searched gives the empty list.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string_view name = found.cFileName;
        const DWORD attributes = found.dwFileAttributes;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != ".." &&
            !(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) {
            names.push_back(FromAnsi(name));
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The names are compared in lower case, so "apps" sorts before "Bin".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return LowerAscii(a) < LowerAscii(b);
    });
    return names;
}

std::vector<std::string> LogicalDrives() {
    // There are at most 26 drives of four bytes each ("c:\" and its NUL), plus the list's final
    // NUL: 105 bytes.
    std::string buffer(4 * 26 + 1, '\0');
    const DWORD length = GetLogicalDriveStringsA(static_cast<DWORD>(buffer.size()), buffer.data());
    // When the buffer is too small, the call returns the size it needs, so the length is clamped
    // to the buffer.
    buffer.resize(std::min<std::size_t>(length, buffer.size()));
    std::vector<std::string> drives;
    for (std::size_t begin = 0; begin < buffer.size();) {
        const std::size_t end = buffer.find('\0', begin);
        const std::string drive = buffer.substr(begin, end - begin);
        if (!drive.empty()) drives.push_back(LowerAscii(drive));
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return drives;
}

std::string DriveProblem(const std::string& drive) {
    const NoCriticalErrorBoxes quiet;
    // The empty text means the drive's root can be read.
    if (GetFileAttributesA(ToAnsi(drive).c_str()) != INVALID_FILE_ATTRIBUTES) return {};
    return LastErrorText();
}

std::string WindowsFolders::DriveOf(const std::string& folder) {
    return LowerAscii(folder.substr(0, 3));
}

}  // namespace zorim::platform::windows

// Profile files. "Zorim.INI", named without a folder, is the file that a 32-bit program sees in
// the Windows folder on Windows 10 and 11: the user's VirtualStore copy when there is one, else
// the Windows folder's own. Both builds follow that rule, so that the 64-bit build and the 32-bit
// one share their settings, whether the user may write the Windows folder or not. The profile
// calls are given the full path that the rule picks; for the 32-bit build, the system's own
// redirection of the Windows folder then picks the same file.

#include "platform/windows/win32.h"

#include "code_page.h"
#include "windows_system.h"

namespace zorim::platform::windows {

namespace {

// The profile calls give at most the buffer's size less one; a text that filled it may have
// been cut, so it is read again with a larger buffer until it fits whole.
template <typename Read>
std::string ReadWhole(Read read) {
    std::string buffer(255, '\0');
    for (;;) {
        const DWORD length = read(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length + 1 < buffer.size()) {
            buffer.resize(length);
            return FromAnsi(buffer);
        }
        buffer.assign(buffer.size() * 4, '\0');
    }
}

bool NamedWithoutFolder(const std::string& file) {
    return file.find_first_of("\\/:") == std::string::npos;
}

std::string WindowsFolder() {
    char folder[MAX_PATH + 1] = {};
    const UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    return FromAnsi(std::string_view(folder, length));
}

// Where the profile calls keep a file named without a folder.
std::string InWindowsFolder(const std::string& file) {
    return WindowsFolder() + "\\" + file;
}

// The user's local application data folder, as the user's shell folders in the registry give it
// (%USERPROFILE% expanded), which is where the shell itself reads it. Asking the shell instead
// would load shell32 and its libraries at every start, for this one path, and that load costs
// more than the rest of the start-up's work. The empty text where the user has none.
std::string LocalAppDataFolder() {
    char folder[MAX_PATH + 1] = {};
    DWORD size = sizeof folder;
    if (RegGetValueA(HKEY_CURRENT_USER,
                     "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                     "Local AppData", RRF_RT_REG_SZ, nullptr, folder, &size) != ERROR_SUCCESS) {
        return {};
    }
    return FromAnsi(folder);
}

// Where Windows puts a 32-bit program's copy of a file in the Windows folder once that program
// may not write there: the user's local application data, VirtualStore, then the Windows folder
// without its drive ("C:\Windows" gives "VirtualStore\Windows").
// The empty text where the user has no such folder (a profile that failed to load).
std::string InVirtualStore(const std::string& file) {
    const std::string localAppData = LocalAppDataFolder();
    if (localAppData.empty()) return {};
    std::string folder = WindowsFolder();
    if (folder.size() >= 2 && folder[1] == ':') folder.erase(0, 2);
    while (folder.starts_with('\\')) folder.erase(0, 1);
    return localAppData + "\\VirtualStore\\" + folder + "\\" + file;
}

bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(ToAnsi(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether this user may write the file (or create it where it is missing). Only a refusal
// counts: any other failure is left to the profile call itself, which then says why (a folder
// in the file's place, say).
bool MayWrite(const std::string& path) {
    const std::string ansi = ToAnsi(path);
    const DWORD attributes = GetFileAttributesA(ansi.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    // A file made only to try is removed again by the system when its handle closes.
    const HANDLE probe = CreateFileA(
        ansi.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, exists ? OPEN_EXISTING : CREATE_NEW,
        exists ? FILE_ATTRIBUTE_NORMAL : FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return true;
    }
    return GetLastError() != ERROR_ACCESS_DENIED;
}

// Makes the folder of the path and every folder above it that is missing.
void MakeFoldersOf(const std::string& path) {
    const std::string ansi = ToAnsi(path);
    for (std::size_t slash = ansi.find('\\', 3); slash != std::string::npos;
         slash = ansi.find('\\', slash + 1)) {
        CreateDirectoryA(ansi.substr(0, slash).c_str(), nullptr);
    }
}

// The VirtualStore copy, made as Windows makes it at a 32-bit program's first write: the
// Windows folder's file is copied first, so that its other sections and keys are kept.
std::string StartVirtualStoreCopy(const std::string& file) {
    const std::string copy = InVirtualStore(file);  // never empty here
    MakeFoldersOf(copy);
    const std::string original = ToAnsi(InWindowsFolder(file));
    const std::string ansiCopy = ToAnsi(copy);
    if (CopyFileA(original.c_str(), ansiCopy.c_str(), TRUE)) {
        // The copy keeps the original's attributes, and a read-only one is why we are here.
        const DWORD attributes = GetFileAttributesA(ansiCopy.c_str());
        SetFileAttributesA(ansiCopy.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    return copy;
}

// The file that the profile calls read for a name without a folder.
std::string FileToRead(const std::string& file) {
    if (!NamedWithoutFolder(file)) return file;
    const std::string copy = InVirtualStore(file);
    return !copy.empty() && IsFile(copy) ? copy : InWindowsFolder(file);
}

// The file that the profile calls write for a name without a folder. Once a VirtualStore copy
// exists it is the one read, so it is the one written too: a write to the Windows folder would
// never be seen again.
std::string FileToWrite(const std::string& file) {
    if (!NamedWithoutFolder(file)) return file;
    const std::string copy = InVirtualStore(file);
    if (!copy.empty() && IsFile(copy)) return copy;
    const std::string inWindowsFolder = InWindowsFolder(file);
    if (copy.empty() || MayWrite(inWindowsFolder)) return inWindowsFolder;
    return StartVirtualStoreCopy(file);
}

}  // namespace

std::string ErrorText(unsigned long code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 ? FromAnsi(std::string_view(text, length))
                                    : "system error " + std::to_string(code);
    LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    // The program's messages end with their own full stop.
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    return reason;
}

std::string LastErrorText() {
    return ErrorText(GetLastError());
}

std::int32_t WindowsSystem::GetPrivateProfileIntA(const std::string& section,
                                                  const std::string& key, std::int32_t defaultValue,
                                                  const std::string& file) {
    // The call gives an unsigned number; "-1" comes back as its 32-bit pattern.
    return static_cast<std::int32_t>(::GetPrivateProfileIntA(ToAnsi(section).c_str(),
                                                             ToAnsi(key).c_str(), defaultValue,
                                                             ToAnsi(FileToRead(file)).c_str()));
}

std::string WindowsSystem::GetPrivateProfileStringA(const std::string& section,
                                                    const std::string& key,
                                                    const std::string& defaultValue,
                                                    const std::string& file) {
    const std::string ansiSection = ToAnsi(section);
    const std::string ansiKey = ToAnsi(key);
    const std::string ansiDefault = ToAnsi(defaultValue);
    const std::string ansiFile = ToAnsi(FileToRead(file));
    return ReadWhole([&](char* buffer, DWORD size) {
        return ::GetPrivateProfileStringA(ansiSection.c_str(), ansiKey.c_str(), ansiDefault.c_str(),
                                          buffer, size, ansiFile.c_str());
    });
}

ProfileWriteResult WindowsSystem::WritePrivateProfileStrings(
    const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries,
    const std::string& file) {
    ProfileWriteResult result{FileToWrite(file), {}};
    const std::string ansiSection = ToAnsi(section);
    const std::string ansiFile = ToAnsi(result.file);
    for (const auto& [key, value] : entries) {
        if (!::WritePrivateProfileStringA(ansiSection.c_str(), ToAnsi(key).c_str(),
                                          ToAnsi(value).c_str(), ansiFile.c_str()) &&
            result.ok()) {
            result.reason = LastErrorText();
        }
    }
    // A save that fails at log-off has no message box to go to: a debugger hears it.
    if (!result.ok()) {
        ::OutputDebugStringA(
            ("Zorim: could not save " + result.file + ": " + result.reason + "\n").c_str());
    }
    return result;
}

std::string WindowsSystem::GetProfileStringA(const std::string& section, const std::string& key,
                                             const std::string& defaultValue) {
    const std::string ansiSection = ToAnsi(section);
    const std::string ansiKey = ToAnsi(key);
    const std::string ansiDefault = ToAnsi(defaultValue);
    return ReadWhole([&](char* buffer, DWORD size) {
        return ::GetProfileStringA(ansiSection.c_str(), ansiKey.c_str(), ansiDefault.c_str(),
                                   buffer, size);
    });
}

}  // namespace zorim::platform::windows

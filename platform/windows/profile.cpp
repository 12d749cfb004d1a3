// Profile files: "Zorim.INI", named without a folder, lives in the Windows folder, where the
// profile calls put every file so named.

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

// Where the profile calls keep a file named without a folder.
std::string InWindowsFolder(const std::string& file) {
    if (file.find_first_of("\\/:") != std::string::npos) return file;
    char folder[MAX_PATH + 1] = {};
    const UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    return FromAnsi(std::string_view(folder, length)) + "\\" + file;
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
    return static_cast<std::int32_t>(::GetPrivateProfileIntA(
        ToAnsi(section).c_str(), ToAnsi(key).c_str(), defaultValue, ToAnsi(file).c_str()));
}

std::string WindowsSystem::GetPrivateProfileStringA(const std::string& section,
                                                    const std::string& key,
                                                    const std::string& defaultValue,
                                                    const std::string& file) {
    const std::string ansiSection = ToAnsi(section);
    const std::string ansiKey = ToAnsi(key);
    const std::string ansiDefault = ToAnsi(defaultValue);
    const std::string ansiFile = ToAnsi(file);
    return ReadWhole([&](char* buffer, DWORD size) {
        return ::GetPrivateProfileStringA(ansiSection.c_str(), ansiKey.c_str(), ansiDefault.c_str(),
                                          buffer, size, ansiFile.c_str());
    });
}

ProfileWriteResult WindowsSystem::WritePrivateProfileStrings(
    const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries,
    const std::string& file) {
    ProfileWriteResult result{InWindowsFolder(file), {}};
    const std::string ansiSection = ToAnsi(section);
    const std::string ansiFile = ToAnsi(file);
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

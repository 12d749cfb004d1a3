#pragma once

#include <random>
#include <string>

#include "platform/system.h"
#include "platform/windows/windows_folders.h"

namespace zorim::platform::windows {

// The system on Windows: the profile calls, SystemParametersInfoA and FindFirstFileA themselves,
// each text converted between UTF-8 and the system's code page at the call. One file per group
// of services: profile.cpp, wallpaper.cpp, directory_search.cpp, program.cpp, text_file.cpp.
class WindowsSystem : public System {
public:
    WindowsSystem();

    std::int32_t GetPrivateProfileIntA(const std::string& section, const std::string& key,
                                       std::int32_t defaultValue, const std::string& file) override;
    std::string GetPrivateProfileStringA(const std::string& section, const std::string& key,
                                         const std::string& defaultValue,
                                         const std::string& file) override;
    // One WritePrivateProfileStringA per key, in order; every key is written whatever became of
    // the one before, and the first failure is reported with the system's reason. A file named
    // without a folder is read from the user's VirtualStore copy when there is one, else from the
    // Windows folder; it is written to the Windows folder where the user may, else to VirtualStore.
    ProfileWriteResult WritePrivateProfileStrings(
        const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries,
        const std::string& file) override;
    std::string GetProfileStringA(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) override;
    int SystemParametersInfoA(unsigned action, unsigned parameter, const std::string& value,
                              unsigned flags) override;
    // A wallpaper on drive C: the first character is C or c.
    bool IsSystemWallpaper(const std::string& path) override;
    std::string Dir(const std::string& pattern) override;
    std::string Dir() override;
    std::unique_ptr<TextFile> OpenForInput(const std::string& path) override;
    std::string AppPath() override;
    std::string PathSeparator() override { return "\\"; }
    std::string DefaultBitmapFolder() override { return "c:\\"; }
    Folders& folders() override { return m_folders; }
    void Randomize() override;
    double Rnd() override;
    // ExitProcess: no window's unload step runs.
    void End() override;

private:
    void CloseSearch();

    void* m_search = nullptr;  // the HANDLE of FindFirstFileA, or null between searches
    std::string m_namePattern;
    std::mt19937_64 m_random;
    WindowsFolders m_folders;
};

// The system's reason for the thread's last failed call, as Windows words it, without its line
// end ("Access is denied.").
std::string LastErrorText();
std::string ErrorText(unsigned long code);

}  // namespace zorim::platform::windows

#pragma once

#include <filesystem>
#include <string>

// Helpers of the Windows tests: real files in a temporary folder of the Wine prefix.
namespace zorim::windows_test {

// A fresh folder under the system's temporary folder, removed with all it holds at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder as a Windows path, without a trailing backslash.
    const std::string& path() const { return m_path; }
    // The path of a name inside it.
    std::string operator/(const std::string& name) const { return m_path + "\\" + name; }

private:
    std::string m_path;
};

void WriteFile(const std::string& path, const std::string& bytes);
// A small valid bitmap, 2 x 2 pixels in 24 bits.
void WriteBitmap(const std::string& path);
void MakeFolder(const std::string& path);
// The file's read-only attribute.
void SetReadOnly(const std::string& path, bool readOnly);
bool IsReadOnly(const std::string& path);

// The Windows folder, home of the profile files named without a folder.
std::string WindowsFolder();
// The user's VirtualStore copy of the Windows folder (%LOCALAPPDATA%\VirtualStore\Windows on
// Windows), where a 32-bit program's writes to the Windows folder go when it may not write it.
std::string VirtualStoreFolder();
// The process's ANSI code page, and the number of UTF-8's.
unsigned AnsiCodePage();
inline constexpr unsigned kUtf8CodePage = 65001;

// Removes a profile file named without a folder from both places.
void RemoveProfileFile(const std::string& name);

}  // namespace zorim::windows_test

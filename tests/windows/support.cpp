/*
 * Helpers that the Windows tests share for files on disk: a temporary folder for each object,
 * byte-exact writes, a tiny bitmap, read-only flags, and the two folders where a profile file may
 * sit. VirtualStoreFolder is built from WindowsFolder's path without its drive. RemoveProfileFile
 * clears the file from both folders, so a test starts and ends with neither copy.
 */
#include "support.h"

#include "platform/windows/win32.h"

#include <atomic>
#include <cstdint>
#include <fstream>

namespace zorim::windows_test {

TempFolder::TempFolder() {
    // The process id and this counter keep names apart between objects of one run and between test
    // processes, e.g. zorim-test-1234-0, then zorim-test-1234-1.
    static std::atomic<int> next{0};
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    m_path = std::string(temp) + "zorim-test-" + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(next++);
    MakeFolder(m_path);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

unsigned AnsiCodePage() {
    return GetACP();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void WriteBitmap(const std::string& path) {
    const auto le = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        return out;
    };
    const std::string pixels(16, '\x80');  // two rows of two pixels, each row padded to 8 bytes
    // A 14-byte file header, a 40-byte info header and 16 pixel bytes make 70 bytes, and the
    // pixels start at offset 54.
    const std::uint32_t size = 14 + 40 + static_cast<std::uint32_t>(pixels.size());
    std::string bitmap = "BM" + le(size, 4) + le(0, 4) + le(54, 4);
    // Width 2, height 2, one plane, 24 bits a pixel, no compression, the pixel bytes' size, the
    // two resolution fields, and no palette entries.
    bitmap += le(40, 4) + le(2, 4) + le(2, 4) + le(1, 2) + le(24, 2) + le(0, 4) +
              le(static_cast<std::uint32_t>(pixels.size()), 4) + le(2835, 4) + le(2835, 4) +
              le(0, 4) + le(0, 4);
    WriteFile(path, bitmap + pixels);
}

void MakeFolder(const std::string& path) {
    CreateDirectoryA(path.c_str(), nullptr);
}

void SetReadOnly(const std::string& path, bool readOnly) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    SetFileAttributesA(path.c_str(), readOnly ? attributes | FILE_ATTRIBUTE_READONLY
                                              : attributes & ~FILE_ATTRIBUTE_READONLY);
}

bool IsReadOnly(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

std::string WindowsFolder() {
    char folder[MAX_PATH + 1] = {};
    const UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    return std::string(folder, length);
}

std::string VirtualStoreFolder() {
    // From the environment rather than the registry's shell folder that the program reads, so that
    // the two are checked against each other.
    char localAppData[MAX_PATH + 1] = {};
    GetEnvironmentVariableA("LOCALAPPDATA", localAppData, MAX_PATH);
    // substr(3) drops the drive root, so "C:\Windows" gives "<LOCALAPPDATA>\VirtualStore\Windows".
    return std::string(localAppData) + "\\VirtualStore\\" + WindowsFolder().substr(3);
}

void RemoveProfileFile(const std::string& name) {
    for (const std::string& path :
         {WindowsFolder() + "\\" + name, VirtualStoreFolder() + "\\" + name}) {
        // Windows refuses to delete a read-only file, so the flag is cleared first.
        SetReadOnly(path, false);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

}  // namespace zorim::windows_test

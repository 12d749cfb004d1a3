#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace zorim::platform {

// A text file opened for reading line by line. Lines come without their line end (LF, or CR LF);
// the bytes are passed through untouched.
class TextFile {
public:
    // Opens the file; raises error 53 when it does not exist, 76 when its folder does not exist,
    // 75 when it exists but cannot be opened or is no file (a named pipe, a device).
    explicit TextFile(const std::filesystem::path& path);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // True when no line is left to read; true at once for an empty file.
    bool AtEnd();
    // The next line; raises error 62 past the end and 57 when reading fails.
    std::string ReadLine();
    void Close();

private:
    // Refills the buffer; false at the end of the file.
    bool Fill();

    int m_fd = -1;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;  // the unread bytes are m_buffer[m_begin, m_end)
    std::size_t m_end = 0;
};

}  // namespace zorim::platform

// Text files on Windows: the caption file, read line by line through the C runtime.

#include <fcntl.h>
#include <io.h>
#include "platform/windows/win32.h"

#include <cerrno>

#include "platform/errors.h"
#include "platform/text_file.h"

namespace zorim::platform {

namespace fs = std::filesystem;

TextFile::TextFile(const fs::path& path) {
    // Binary, so that the line reader sees CR LF itself and a Ctrl+Z is no end of file.
    m_fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (m_fd >= 0) {
        m_buffer.resize(64 * 1024);
        return;
    }
    if (errno == ENOENT) {
        const DWORD folder = GetFileAttributesW(path.parent_path().c_str());
        Raise(folder != INVALID_FILE_ATTRIBUTES && (folder & FILE_ATTRIBUTE_DIRECTORY)
                  ? ErrorNumber::FileNotFound
                  : ErrorNumber::PathNotFound);
    }
    // A folder in the file's place, or a file that may not be read.
    Raise(ErrorNumber::PathFileAccess);
}

TextFile::~TextFile() {
    Close();
}

bool TextFile::Fill() {
    m_begin = m_end = 0;
    if (m_fd < 0) return false;
    const int count = ::_read(m_fd, m_buffer.data(), static_cast<unsigned>(m_buffer.size()));
    if (count < 0) Raise(ErrorNumber::DeviceIO);
    m_end = static_cast<std::size_t>(count);
    return count > 0;
}

void TextFile::Close() {
    if (m_fd >= 0) ::_close(m_fd);
    m_fd = -1;
    m_begin = m_end = 0;
}

}  // namespace zorim::platform

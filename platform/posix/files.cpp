/*
 * Holds path helpers and two ways to open a file for reading. FolderOf and ResolveIgnoringCase
 * turn a given path into the one to open. TextFile raises an error number when it cannot open the
 * path, then hands out its contents in 64 KiB reads through Fill. RegularFile never raises: it
 * records a State and an errno, which Problem turns into text for the user.
 */
#include "files.h"

#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/text.h"

namespace zorim::platform {

namespace fs = std::filesystem;

fs::path FolderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

fs::path ResolveIgnoringCase(const fs::path& path) {
    std::error_code error;
    // symlink_status makes a dangling link count as present, so it is returned as given. A path
    // with no last name, such as one ending in a separator, is also returned as given.
    if (fs::exists(fs::symlink_status(path, error)) || !path.has_filename()) return path;
    const fs::path folder = FolderOf(path);
    const std::string wanted = path.filename().string();
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Entries are checked in directory order, so the first that matches wins. For example,
        // "Zorim.INI" becomes "zorim.ini" when only that name exists.
        if (EqualIgnoringAsciiCase(name, wanted)) return path.parent_path() / name;
    }
    return path;
}

TextFile::TextFile(const fs::path& path) {
    // Opened without waiting, so that a named pipe in the file's place cannot hold up the
    // program; only files and folders (whose reading fails) are read.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd >= 0) {
        struct stat info {};
        // A pipe, device or socket is closed before the error is raised, so no descriptor is left
        // open.
        if (::fstat(m_fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
            Close();
            Raise(ErrorNumber::PathFileAccess);
        }
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
        m_buffer.resize(64 * 1024);
        return;
    }
    switch (errno) {
        case ENOENT: {
            std::error_code error;
            // ENOENT inside an existing folder means the file is missing (FileNotFound); otherwise
            // the folder itself is missing (PathNotFound).
            Raise(fs::is_directory(FolderOf(path), error) ? ErrorNumber::FileNotFound
                                                          : ErrorNumber::PathNotFound);
        }
        case ENOTDIR: Raise(ErrorNumber::PathNotFound);
        default: Raise(ErrorNumber::PathFileAccess);
    }
}

TextFile::~TextFile() {
    Close();
}

bool TextFile::Fill() {
    // The window is reset first, so a closed file or the end of the file leaves nothing to read.
    // The return is false in both cases.
    m_begin = m_end = 0;
    if (m_fd < 0) return false;
    ssize_t count;
    do {
        count = ::read(m_fd, m_buffer.data(), m_buffer.size());
    } while (count < 0 && errno == EINTR);
    // A folder, or a file that fails under us, is an error, not an empty file.
    if (count < 0) Raise(ErrorNumber::DeviceIO);
    m_end = static_cast<std::size_t>(count);
    return count > 0;
}

void TextFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    // Set to -1 so that the destructor's Close does not close the descriptor a second time.
    m_fd = -1;
    m_begin = m_end = 0;
}

RegularFile::RegularFile(const fs::path& path) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (m_fd < 0) {
        m_error = errno;
        // ENOTDIR means that part of the path is a file rather than a folder, which is treated as
        // nothing being there.
        m_state = m_error == ENOENT || m_error == ENOTDIR ? State::Missing : State::Unreadable;
        return;
    }
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // When fstat fails, info stays zeroed, so m_folder is false.
        m_folder = S_ISDIR(info.st_mode);
        ::close(m_fd);
        m_fd = -1;
        m_state = State::NotRegular;
        return;
    }
    // Reads of a regular file never wait anyway; the flag only kept the open from waiting.
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    m_size = static_cast<std::uint64_t>(info.st_size);
    m_state = State::Open;
}

RegularFile::~RegularFile() {
    if (m_fd >= 0) ::close(m_fd);
}

std::string RegularFile::Problem() const {
    switch (m_state) {
        case State::Open: return {};
        case State::Missing: return "it does not exist";
        case State::NotRegular:
            return m_folder ? "it is a folder, not a file" : "it is not a regular file";
        case State::Unreadable: return std::strerror(m_error);
    }
    return {};
}

fs::path ProgramFolder() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, the current folder is used instead. That yields an empty path
    // if it fails too.
    return error ? fs::current_path(error) : program.parent_path();
}

}  // namespace zorim::platform

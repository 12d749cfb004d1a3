#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zorim::platform {

// The folder that holds the path: its parent, or the current folder for a bare name (whose
// parent_path() is empty, which no system call takes for a folder).
std::filesystem::path FolderOf(const std::filesystem::path& path);

// Resolves a path whose last name may differ in letter case from the file on disk, as a file
// looked up by a fixed name would be found on a case-insensitive file system. The exact name
// wins; otherwise the first entry of the folder that matches without regard to case (A to Z);
// otherwise the path as given.
std::filesystem::path ResolveIgnoringCase(const std::filesystem::path& path);

// A file opened for reading only when it is a regular file. It is opened without waiting, so that
// a named pipe in its place cannot hold the program up, and a pipe, a device or a folder is
// refused rather than read: none of them is a settings file or a picture, and reading one can
// block for ever or never end (/dev/zero).
class RegularFile {
public:
    enum class State {
        Open,        // a regular file, ready to be read
        Missing,     // nothing at that path (or a folder of it is missing)
        NotRegular,  // a folder, a pipe, a device or a socket
        Unreadable,  // it exists but cannot be opened: see error()
    };

    explicit RegularFile(const std::filesystem::path& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    State state() const { return m_state; }
    bool open() const { return m_state == State::Open; }
    int fd() const { return m_fd; }
    // The size the file had when it was opened.
    std::uint64_t size() const { return m_size; }
    // The errno of a failed open (Missing or Unreadable).
    int error() const { return m_error; }
    // Why the file cannot be read, for the user; empty when it is open.
    std::string Problem() const;

private:
    int m_fd = -1;
    State m_state = State::Missing;
    std::uint64_t m_size = 0;
    int m_error = 0;
    bool m_folder = false;
};

// The folder that holds the running program, without a trailing separator.
std::filesystem::path ProgramFolder();

}  // namespace zorim::platform

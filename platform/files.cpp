/*
 * Reads the program's files on a case-sensitive system. ResolveIgnoringCase finds a name that
 * differs only in letter case. TextFile reads lines and turns open and read failures into run-time
 * error numbers. ProgramFolder finds the executable's folder. AtEnd peeks one byte and pushes it
 * back, so ReadLine can test for the end before each read.
 */
#include "files.h"

#include <cerrno>
#include <cstdlib>
#include <strings.h>

#include "errors.h"

namespace zorim::platform {

namespace fs = std::filesystem;

fs::path ResolveIgnoringCase(const fs::path& path) {
    std::error_code error;
    // An existing entry, even a dangling symbolic link, is kept as it is, as is a path with no
    // file name. Only the last component is matched, and the first case-insensitive match in
    // directory order wins.
    if (fs::exists(fs::symlink_status(path, error)) || !path.has_filename()) return path;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string wanted = path.filename().string();
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (strcasecmp(name.c_str(), wanted.c_str()) == 0) return path.parent_path() / name;
    }
    return path;
}

TextFile::TextFile(const fs::path& path) {
    m_file = std::fopen(path.c_str(), "rb");
    if (m_file != nullptr) return;
    switch (errno) {
        case ENOENT: {
            std::error_code error;
            const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
            // A missing file in an existing folder raises 53, and a missing folder raises 76;
            // Raise never returns, so no case falls through.
            Raise(fs::is_directory(folder, error) ? ErrorNumber::FileNotFound
                                                  : ErrorNumber::PathNotFound);
        }
        case ENOTDIR: Raise(ErrorNumber::PathNotFound);
        default: Raise(ErrorNumber::PathFileAccess);
    }
}

TextFile::~TextFile() { Close(); }

bool TextFile::AtEnd() {
    if (m_file == nullptr) return true;
    const int c = std::getc(m_file);
    if (c == EOF) {
        // A folder, or a file that fails under us, is an error, not an empty file.
        if (std::ferror(m_file)) Raise(ErrorNumber::DeviceIO);
        return true;
    }
    std::ungetc(c, m_file);
    return false;
}

std::string TextFile::ReadLine() {
    // Testing the end first turns a read past the last line into error 62. getline reuses and
    // grows m_buffer across calls, and Close frees it.
    if (AtEnd()) Raise(ErrorNumber::InputPastEndOfFile);
    const ssize_t length = ::getline(&m_buffer, &m_capacity, m_file);
    if (length < 0) Raise(ErrorNumber::DeviceIO);
    std::string line(m_buffer, static_cast<std::size_t>(length));
    // Dropping the LF and then one CR gives "a" both for "a\r\n" and for a last line "a\r".
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void TextFile::Close() {
    if (m_file != nullptr) std::fclose(m_file);
    m_file = nullptr;
    std::free(m_buffer);
    m_buffer = nullptr;
    m_capacity = 0;
}

fs::path ProgramFolder() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    // When /proc/self/exe cannot be read, the current folder is used instead.
    return error ? fs::current_path(error) : program.parent_path();
}

}  // namespace zorim::platform

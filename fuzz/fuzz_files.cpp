/*
 * Gives the fuzz targets their files: MemoryFile is an anonymous in-memory file opened by its
 * /proc/self/fd path, and Fill replaces its bytes for each input. ScratchFolder makes one
 * temporary folder on its first call, removed by the static's destructor at exit.
 */
#include "fuzz_files.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace zorim::fuzz {

// The path is built from m_fd, which the header declares first and so is set before it; a failed
// memfd_create aborts.
MemoryFile::MemoryFile()
    : m_fd(::memfd_create("fuzz-input", MFD_CLOEXEC)),
      m_path("/proc/self/fd/" + std::to_string(m_fd)) {
    if (m_fd < 0) std::abort();
}

void MemoryFile::Fill(const std::uint8_t* data, std::size_t size) {
    // Truncating first drops the tail of a longer earlier input; pwrite may write only part, so
    // the loop resumes at the offset reached, and a zero or failed write aborts.
    if (::ftruncate(m_fd, 0) != 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
}

namespace {

struct Scratch {
    std::filesystem::path path;
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zorim-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~Scratch() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

}  // namespace

const std::filesystem::path& ScratchFolder() {
    static const Scratch scratch;
    return scratch.path;
}

}  // namespace zorim::fuzz

#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace zorim::fuzz {

// A file in memory that the readers open by path like any other file: each input is written
// into it in turn, with no disk in the way.
class MemoryFile {
public:
    MemoryFile();
    // Replaces the file's bytes with the input's.
    void Fill(const std::uint8_t* data, std::size_t size);
    const std::filesystem::path& path() const { return m_path; }

private:
    int m_fd = -1;
    std::filesystem::path m_path;
};

// A private folder for the run, removed when the process ends.
const std::filesystem::path& ScratchFolder();

}  // namespace zorim::fuzz

/*
 * Makes uniquely named cache files in a folder, tells names it made from others, and keeps a
 * ".source" file beside each. Create gives the file; WriteSource and ReadSource then go through
 * SourceOf to reach its ".source", and Remove deletes both.
 */
#include "cache_files.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/files.h"

namespace zorim::platform::cache_files {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "wallpaper-";
constexpr std::string_view kSourceSuffix = ".source";

}  // namespace

std::optional<NewFile> Create(const std::string& folder, std::string_view suffix) {
    std::error_code error;
    fs::create_directories(folder, error);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    char time[32];
    // Nanoseconds padded to 20 digits, so names sort by time as text: 1 ns gives
    // "00000000000000000001".
    std::snprintf(time, sizeof time, "%020lld",
                  static_cast<long long>(std::chrono::nanoseconds(now).count()));
    NewFile file;
    file.path = folder + "/" + std::string(kPrefix) + time + "-XXXXXX" + std::string(suffix);
    // mkstemps fills the six X's before the suffix, whose length it is told, in `path` itself, and
    // opens the file only if it did not exist.
    file.fd = ::mkstemps(file.path.data(), static_cast<int>(suffix.size()));
    if (file.fd < 0) return std::nullopt;
    return file;
}

bool IsName(std::string_view name, std::string_view suffix) {
    // Strictly longer, so "wallpaper-.png" with suffix ".png" is not taken.
    return name.size() > kPrefix.size() + suffix.size() && name.starts_with(kPrefix) &&
           name.ends_with(suffix);
}

bool IsInFolder(const std::string& path, const std::string& folder, std::string_view suffix) {
    const fs::path candidate(path);
    // Compared as text after normalizing, so "a/./b" matches "a/b" without touching the disk.
    return candidate.parent_path().lexically_normal() == fs::path(folder).lexically_normal() &&
           IsName(candidate.filename().string(), suffix);
}

std::string SourceOf(const std::string& file) {
    return file + std::string(kSourceSuffix);
}

bool WriteSource(const std::string& file, const std::string& text) {
    std::ofstream out(SourceOf(file), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out.flush());
}

std::optional<std::string> ReadSource(const std::string& file) {
    // A path is far shorter than this; anything longer is no source of ours.
    constexpr std::uint64_t kLongest = 64 * 1024;
    const RegularFile source(SourceOf(file));
    if (!source.open() || source.size() > kLongest) return std::nullopt;
    std::string text(source.size(), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::read(source.fd(), text.data() + done, text.size() - done);
        // A read cut by a signal is tried again; a read of 0 bytes, as from a file that shrank,
        // gives nothing.
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return std::nullopt;
        done += static_cast<std::size_t>(count);
    }
    return text;
}

void Remove(const std::string& file) {
    std::error_code error;
    // Each error is ignored, so a file already gone, or a missing ".source", still lets the other
    // be removed.
    fs::remove(file, error);
    fs::remove(SourceOf(file), error);
}

}  // namespace zorim::platform::cache_files

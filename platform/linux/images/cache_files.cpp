/*
 * Makes, recognises and removes the cache's files and the ".source" notes beside them. Create
 * builds a name from the prefix, a zero-padded time in nanoseconds and six characters that
 * mkstemps fills in. IsName and IsInFolder check that exact shape, so only files made this way are
 * taken as the program's own. WriteSource and ReadSource keep the note beside a file, and Remove
 * deletes both.
 */
#include "cache_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "platform/posix/descriptor_io.h"
#include "platform/posix/files.h"
#include "platform/text.h"

namespace zorim::platform::cache_files {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "wallpaper-";
constexpr std::string_view kSourceSuffix = ".source";
// The time in nanoseconds, zero-padded to a fixed width so that names sort as times do.
constexpr std::size_t kTimeDigits = 20;
// What mkstemps replaces with characters of its own.
constexpr std::string_view kRandomPart = "XXXXXX";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<NewFile> Create(const std::string& folder, std::string_view suffix) {
    std::error_code error;
    // A failure here is not reported on its own: a folder that cannot be made makes mkstemps fail
    // below, with errno set.
    fs::create_directories(folder, error);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    char time[32];
    // A count of 19 digits gets one leading zero, so every name has exactly kTimeDigits digits.
    std::snprintf(time, sizeof time, "%0*lld", static_cast<int>(kTimeDigits),
                  static_cast<long long>(std::chrono::nanoseconds(now).count()));
    NewFile file;
    file.path = folder + "/" + std::string(kPrefix) + time + "-" + std::string(kRandomPart) +
                std::string(suffix);
    // mkstemps fills in the six X's that stand just before the last suffix.size() characters, for
    // example the 4 of ".png".
    file.fd = ::mkstemps(file.path.data(), static_cast<int>(suffix.size()));
    if (file.fd < 0) return std::nullopt;
    return file;
}

bool IsName(std::string_view name, std::string_view suffix) {
    if (!name.starts_with(kPrefix)) return false;
    name.remove_prefix(kPrefix.size());
    // With ".png", the name after the prefix must be exactly 20 + 1 + 6 + 4 = 31 characters.
    if (name.size() != kTimeDigits + 1 + kRandomPart.size() + suffix.size() ||
        !name.ends_with(suffix) || name[kTimeDigits] != '-') {
        return false;
    }
    return std::ranges::all_of(name.substr(0, kTimeDigits), IsDigit) &&
           std::ranges::all_of(name.substr(kTimeDigits + 1, kRandomPart.size()),
                               IsAsciiLetterOrDigit);
}

bool IsInFolder(const std::string& path, const std::string& folder, std::string_view suffix) {
    // Compared as text: dot steps are resolved, but links are not followed.
    const fs::path candidate(path);
    return candidate.parent_path().lexically_normal() == fs::path(folder).lexically_normal() &&
           IsName(candidate.filename().string(), suffix);
}

std::string SourceOf(const std::string& file) {
    return file + std::string(kSourceSuffix);
}

bool WriteSource(const std::string& file, const std::string& text) {
    const int fd = ::open(SourceOf(file).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, text);
    // Saved before close, which may change errno.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written) errno = writeError;  // the first failure is the one to tell
    return written && closed;
}

std::optional<std::string> ReadSource(const std::string& file) {
    // A path is far shorter than this; anything longer is no source of ours.
    constexpr std::uint64_t kLongest = 64 * 1024;
    const RegularFile source(SourceOf(file));
    // The size bound also keeps a huge or hostile file from being read into memory.
    if (!source.open() || source.size() > kLongest) return std::nullopt;
    std::string text(source.size(), '\0');
    if (ReadAll(source.fd(), text.data(), text.size()).bytes != text.size()) return std::nullopt;
    return text;
}

void Remove(const std::string& file) {
    std::error_code error;
    // Both failures are ignored, so a file or note that is already gone is no error.
    fs::remove(file, error);
    fs::remove(SourceOf(file), error);
}

void SayWhy(std::string_view doing, const std::string& path, std::string_view reason) {
    const std::string line =
        "zorim: cannot " + std::string(doing) + " " + path + ": " + std::string(reason) + "\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace zorim::platform::cache_files

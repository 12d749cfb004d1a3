#include "fresh_links.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "files.h"

namespace zorim::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "wallpaper-";
constexpr const char* kSuffix = ".bmp";
// Beside each name, the bytes of the bitmap's path, unchanged: a file holds any name exactly.
constexpr const char* kSourceSuffix = ".source";

bool IsLinkName(const std::string& name) {
    const std::string suffix = kSuffix;
    return name.rfind(kPrefix, 0) == 0 && name.size() > suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A name that sorts the links from oldest to newest and is fresh even within one clock tick.
std::string FreshName(const std::string& folder) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%020lld",
                  static_cast<long long>(std::chrono::nanoseconds(now).count()));
    std::string path = folder + "/" + kPrefix + stamp + "-XXXXXX" + kSuffix;
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) return "";
    ::close(fd);
    return path;
}

// Copies the file's bytes over the (empty) target, for file systems where no link can be made.
bool CopyInto(const std::string& source, const std::string& target) {
    const RegularFile file(source);
    if (!file.open()) return false;
    const int in = file.fd();
    const int out = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool copied = out >= 0;
    while (copied) {
        const ssize_t sent = ::sendfile(out, in, nullptr, 1 << 20);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) {
            copied = sent == 0;
            break;
        }
    }
    if (out >= 0 && ::close(out) != 0) copied = false;
    return copied;
}

// True when the file can be read by this user and is a bitmap with a size: what the desktop's
// own image loader (Qt's or GdkPixbuf's) needs. The path is opened as bytes, whatever its
// encoding.
bool IsBitmapFile(const std::string& path) {
    // Opened without waiting: a named pipe in a bitmap's place is refused, not waited on.
    const RegularFile bitmap(path);
    if (!bitmap.open()) return false;
    QFile file;
    if (!file.open(bitmap.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return false;
    QImageReader reader(&file, "bmp");
    return reader.canRead() && reader.size().isValid() && !reader.size().isEmpty();
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace

FreshLinks::FreshLinks(std::string folder, std::size_t keep)
    : m_folder(std::move(folder)), m_keep(keep) {}

std::optional<std::string> FreshLinks::Make(const std::string& bitmap) {
    if (!IsBitmapFile(bitmap)) return std::nullopt;
    std::error_code error;
    fs::create_directories(m_folder, error);
    const std::string link = FreshName(m_folder);
    if (link.empty()) return std::nullopt;
    // The placeholder keeps the fresh name ours until the link replaces it.
    const std::string pending = link + ".new";
    // A symbolic link is followed: the desktop gets the file itself.
    const bool linked =
        ::linkat(AT_FDCWD, bitmap.c_str(), AT_FDCWD, pending.c_str(), AT_SYMLINK_FOLLOW) == 0 &&
        ::rename(pending.c_str(), link.c_str()) == 0;
    if (!linked) ::unlink(pending.c_str());
    // What the desktop reads is checked, not only the name it came from.
    if ((!linked && !CopyInto(bitmap, link)) || !IsBitmapFile(link) ||
        !WriteFileBytes(link + kSourceSuffix, bitmap)) {
        Discard(link);
        return std::nullopt;
    }
    return link;
}

void FreshLinks::Discard(const std::string& link) {
    std::error_code error;
    fs::remove(link, error);
    fs::remove(link + kSourceSuffix, error);
}

void FreshLinks::Prune() {
    std::error_code error;
    std::vector<std::string> links;
    for (const auto& entry : fs::directory_iterator(m_folder, error)) {
        const std::string name = entry.path().filename().string();
        if (IsLinkName(name)) links.push_back(entry.path().string());
    }
    if (links.size() <= m_keep) return;
    std::sort(links.begin(), links.end());
    for (std::size_t i = 0; i + m_keep < links.size(); ++i) Discard(links[i]);
}

std::string FreshLinks::Original(const std::string& path) const {
    const fs::path candidate(path);
    if (candidate.parent_path().lexically_normal() != fs::path(m_folder).lexically_normal() ||
        !IsLinkName(candidate.filename().string())) {
        return path;
    }
    std::ifstream in(path + kSourceSuffix, std::ios::binary);
    if (!in) return path;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace zorim::platform

#include "fresh_links.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/linux/images/cache_files.h"
#include "platform/posix/files.h"

namespace zorim::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuffix = ".bmp";

// Copies the file's bytes over the (empty) target, for file systems where no link can be made;
// why that failed, or nothing.
std::optional<std::string> CopyInto(const std::string& source, const std::string& target) {
    const RegularFile file(source);
    if (!file.open()) return file.Problem();
    const int out = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) return std::strerror(errno);
    std::optional<std::string> problem;
    for (;;) {
        const ssize_t sent = ::sendfile(out, file.fd(), nullptr, 1 << 20);
        if (sent > 0 || (sent < 0 && errno == EINTR)) continue;
        if (sent < 0) problem = std::strerror(errno);
        break;
    }
    if (::close(out) != 0 && !problem) problem = std::strerror(errno);
    return problem;
}

// Puts the bitmap under the placeholder's name: a hard link where the file system allows one,
// else a copy; why neither could be made, or nothing.
std::optional<std::string> LinkOrCopy(const std::string& bitmap, const std::string& link) {
    // The placeholder keeps the fresh name ours until the link replaces it.
    const std::string pending = link + ".new";
    // A symbolic link is followed: the desktop gets the file itself.
    if (::linkat(AT_FDCWD, bitmap.c_str(), AT_FDCWD, pending.c_str(), AT_SYMLINK_FOLLOW) == 0 &&
        ::rename(pending.c_str(), link.c_str()) == 0) {
        return std::nullopt;
    }
    ::unlink(pending.c_str());
    return CopyInto(bitmap, link);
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

}  // namespace

FreshLinks::FreshLinks(std::string folder, std::size_t keep)
    : m_folder(std::move(folder)), m_keep(keep) {}

std::optional<std::string> FreshLinks::Make(const std::string& bitmap) {
    if (!IsBitmapFile(bitmap)) return std::nullopt;
    const std::optional<cache_files::NewFile> placeholder = cache_files::Create(m_folder, kSuffix);
    if (!placeholder) {
        cache_files::SayWhy("make a link in", m_folder, std::strerror(errno));
        return std::nullopt;
    }
    ::close(placeholder->fd);
    const std::string& link = placeholder->path;
    if (const std::optional<std::string> problem = LinkOrCopy(bitmap, link)) {
        cache_files::SayWhy("copy the bitmap to", link, *problem);
        Discard(link);
        return std::nullopt;
    }
    // What the desktop reads is checked, not only the name it came from. A bitmap that changed
    // meanwhile is no fault of the cache folder's, and is left to the program's own message.
    if (!IsBitmapFile(link)) {
        Discard(link);
        return std::nullopt;
    }
    if (!cache_files::WriteSource(link, bitmap)) {
        cache_files::SayWhy("write", cache_files::SourceOf(link), std::strerror(errno));
        Discard(link);
        return std::nullopt;
    }
    return link;
}

void FreshLinks::Discard(const std::string& link) {
    cache_files::Remove(link);
}

void FreshLinks::Prune() {
    std::error_code error;
    std::vector<std::string> links;
    for (const auto& entry : fs::directory_iterator(m_folder, error)) {
        const std::string name = entry.path().filename().string();
        if (cache_files::IsName(name, kSuffix)) links.push_back(entry.path().string());
    }
    if (links.size() <= m_keep) return;
    std::sort(links.begin(), links.end());
    for (std::size_t i = 0; i + m_keep < links.size(); ++i) Discard(links[i]);
}

std::string FreshLinks::Original(const std::string& path) const {
    if (!cache_files::IsInFolder(path, m_folder, kSuffix)) return path;
    return cache_files::ReadSource(path).value_or(path);
}

}  // namespace zorim::platform

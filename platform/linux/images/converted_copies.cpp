#include "converted_copies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include <QSize>

#include "bitmap_image.h"
#include "cache_files.h"
#include "png_writer.h"

namespace zorim::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuffix = ".png";
// A copy's source: a first line naming the version of the bitmap it was made from, then the
// bitmap's path.
constexpr const char* kStampMark = "zorim-copy-of ";

// The version of a regular file, as its size and modification time; nothing for a missing file,
// or a named pipe or device in a bitmap's place.
std::optional<std::string> VersionStamp(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%s%lld %lld.%09ld", kStampMark,
                  static_cast<long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec),
                  static_cast<long>(info.st_mtim.tv_nsec));
    return std::string(stamp);
}

struct Source {
    std::string stamp;  // empty for a copy written before copies were stamped
    std::string bitmap;
};

std::optional<Source> ReadSource(const std::string& copy) {
    const std::optional<std::string> read = cache_files::ReadSource(copy);
    if (!read) return std::nullopt;
    const std::string& text = *read;
    const std::size_t end = text.find('\n');
    if (text.rfind(kStampMark, 0) != 0 || end == std::string::npos) return Source{"", text};
    return Source{text.substr(0, end), text.substr(end + 1)};
}

// The copies in the folder, the most recently used first: each use touches its source file.
std::vector<std::string> CopiesByUse(const std::string& folder) {
    std::vector<std::pair<fs::file_time_type, std::string>> copies;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!cache_files::IsName(name, kSuffix)) continue;
        const std::string path = entry.path().string();
        const fs::file_time_type used = fs::last_write_time(cache_files::SourceOf(path), error);
        copies.emplace_back(error ? fs::file_time_type::min() : used, path);
    }
    std::sort(copies.begin(), copies.end(), std::greater<>());
    std::vector<std::string> paths;
    for (auto& copy : copies) paths.push_back(std::move(copy.second));
    return paths;
}

// The picture shrunk, keeping its proportions, to the least size that still covers `cover`;
// never enlarged, and left alone when it does not exceed `cover`.
QImage ShrinkToCover(QImage picture, QSize cover) {
    if (cover.isEmpty()) return picture;
    const QSize covering = picture.size().scaled(cover, Qt::KeepAspectRatioByExpanding);
    if (covering.width() >= picture.width() || covering.height() >= picture.height()) {
        return picture;
    }
    return picture.scaled(covering, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Writes the picture into the new copy and closes it; why that failed, or nothing.
std::optional<std::string> WriteCopy(int fd, const QImage& picture) {
    errno = 0;
    if (!WritePng(fd, picture)) {
        // Only the encoder fails without a system call's reason.
        std::string problem = errno != 0 ? std::strerror(errno) : "the PNG could not be encoded";
        ::close(fd);
        return problem;
    }
    if (::close(fd) != 0) return std::strerror(errno);
    return std::nullopt;
}

}  // namespace

ConvertedCopies::ConvertedCopies(std::string folder, std::size_t keep)
    : m_folder(std::move(folder)), m_keep(std::max<std::size_t>(keep, 1)) {}

std::optional<ConvertedCopies::Copy> ConvertedCopies::For(const std::string& bitmap,
                                                          const CoverSize& cover) {
    const std::optional<std::string> stamp = VersionStamp(bitmap);
    if (!stamp) return std::nullopt;
    if (std::optional<std::string> copy = Reusable(bitmap, *stamp)) return Copy{*copy, false};
    // Finding a copy made before costs next to nothing; the screen is asked only now.
    std::optional<std::string> copy = Make(bitmap, *stamp, cover ? cover() : QSize());
    if (!copy) return std::nullopt;
    Prune();
    return Copy{*copy, true};
}

std::optional<std::string> ConvertedCopies::Reusable(const std::string& bitmap,
                                                     const std::string& stamp) {
    const auto known = m_known.find(bitmap);
    if (known != m_known.end() && known->second.stamp == stamp) {
        // Marks the copy as used now, so that pruning keeps it among the newest; a copy that
        // went meanwhile is looked for no more.
        const std::string source = cache_files::SourceOf(known->second.copy);
        if (::utimensat(AT_FDCWD, source.c_str(), nullptr, 0) == 0 &&
            ::access(known->second.copy.c_str(), R_OK) == 0) {
            return known->second.copy;
        }
    }
    m_known.erase(bitmap);

    std::optional<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(m_folder, error)) {
        if (!cache_files::IsName(entry.path().filename().string(), kSuffix)) continue;
        const std::string copy = entry.path().string();
        const std::optional<Source> source = ReadSource(copy);
        if (!source || source->bitmap != bitmap) continue;
        // A copy of an older version of the bitmap is left to the pruning: the desktop may still
        // show it, and MATE's desktop, finding its picture gone, resets the user's wallpaper.
        if (source->stamp == stamp) {
            found = copy;
            break;
        }
    }
    if (found) {
        const std::string source = cache_files::SourceOf(*found);
        ::utimensat(AT_FDCWD, source.c_str(), nullptr, 0);
        m_known[bitmap] = {stamp, *found};
    }
    return found;
}

std::optional<std::string> ConvertedCopies::Make(const std::string& bitmap,
                                                 const std::string& stamp, const QSize& cover) {
    // A bitmap far larger than the screen is shrunk while it is read, which saves both the time
    // and the memory of the full size; what remains above the screen's size goes in a smooth
    // scaling, which costs less than compressing the pixels it saves.
    std::optional<QImage> picture = LoadBitmapImage(bitmap, cover);
    if (!picture) return std::nullopt;
    *picture = ShrinkToCover(std::move(*picture), cover);

    const std::optional<cache_files::NewFile> file = cache_files::Create(m_folder, kSuffix);
    if (!file) {
        cache_files::SayWhy("make a copy in", m_folder, std::strerror(errno));
        return std::nullopt;
    }
    const std::string& path = file->path;
    if (const std::optional<std::string> problem = WriteCopy(file->fd, *picture)) {
        cache_files::SayWhy("write", path, *problem);
        Discard(path);
        return std::nullopt;
    }
    if (!cache_files::WriteSource(path, stamp + "\n" + bitmap)) {
        cache_files::SayWhy("write", cache_files::SourceOf(path), std::strerror(errno));
        Discard(path);
        return std::nullopt;
    }
    m_known[bitmap] = {stamp, path};
    return path;
}

void ConvertedCopies::Discard(const std::string& copy) {
    std::erase_if(m_known, [&copy](const auto& entry) { return entry.second.copy == copy; });
    cache_files::Remove(copy);
}

void ConvertedCopies::Prune() {
    const std::vector<std::string> copies = CopiesByUse(m_folder);
    for (std::size_t i = m_keep; i < copies.size(); ++i) Discard(copies[i]);
}

std::string ConvertedCopies::Original(const std::string& path) const {
    if (!cache_files::IsInFolder(path, m_folder, kSuffix)) return path;
    const std::optional<Source> source = ReadSource(path);
    return source ? source->bitmap : path;
}

}  // namespace zorim::platform

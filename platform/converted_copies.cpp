#include "converted_copies.h"

#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "bitmap_image.h"

namespace zorim::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "wallpaper-";
constexpr const char* kSuffix = ".png";
// Beside each copy, the bytes of the bitmap's path, unchanged: a file holds any name exactly.
constexpr const char* kSourceSuffix = ".source";

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

bool IsCopyName(const std::string& name) {
    return name.rfind(kPrefix, 0) == 0 && name.size() > std::string(kSuffix).size() &&
           name.compare(name.size() - 4, 4, kSuffix) == 0;
}

}  // namespace

ConvertedCopies::ConvertedCopies(std::string folder, std::size_t keep)
    : m_folder(std::move(folder)), m_keep(keep) {}

std::optional<std::string> ConvertedCopies::Make(const std::string& bitmap) {
    std::optional<QImage> image = LoadBitmapImage(bitmap);
    if (!image) return std::nullopt;

    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        // The copy is read once by the desktop and soon pruned: the fastest compression (zlib
        // level 1, which Qt's writer gives for quality 80) halves the time of a photograph's copy.
        writer.setQuality(80);
        if (!writer.write(*image)) return std::nullopt;
    }
    image.reset();

    std::error_code error;
    fs::create_directories(m_folder, error);
    // The time in the name sorts the copies from oldest to newest; the random part makes the name
    // fresh even for two copies within one clock tick.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%020lld",
                  static_cast<long long>(std::chrono::nanoseconds(now).count()));
    std::string path = m_folder + "/" + kPrefix + stamp + "-XXXXXX" + kSuffix;
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) return std::nullopt;
    const bool written = WriteAll(fd, png.constData(), static_cast<std::size_t>(png.size()));
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || !WriteFileBytes(path + kSourceSuffix, bitmap)) {
        Discard(path);
        return std::nullopt;
    }
    return path;
}

void ConvertedCopies::Discard(const std::string& copy) {
    std::error_code error;
    fs::remove(copy, error);
    fs::remove(copy + kSourceSuffix, error);
}

void ConvertedCopies::Prune() {
    std::error_code error;
    std::vector<std::string> copies;
    for (const auto& entry : fs::directory_iterator(m_folder, error)) {
        const std::string name = entry.path().filename().string();
        if (IsCopyName(name)) copies.push_back(entry.path().string());
    }
    if (copies.size() <= m_keep) return;
    std::sort(copies.begin(), copies.end());
    for (std::size_t i = 0; i + m_keep < copies.size(); ++i) Discard(copies[i]);
}

std::string ConvertedCopies::Original(const std::string& path) const {
    const fs::path candidate(path);
    if (candidate.parent_path().lexically_normal() != fs::path(m_folder).lexically_normal() ||
        !IsCopyName(candidate.filename().string())) {
        return path;
    }
    std::ifstream in(path + kSourceSuffix, std::ios::binary);
    if (!in) return path;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace zorim::platform

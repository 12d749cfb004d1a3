#include "bitmap_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>

#include "wallpaper_builtin.h"

namespace zorim::platform {

std::optional<QImage> LoadBitmapImage(const std::string& path) {
    if (!IsReadableBitmap(path)) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Reading from the open file, not from a copy of its bytes in memory, keeps the peak memory
    // of a large bitmap at the size of the decoded image.
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QImageReader reader(&file, "bmp");
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

QImage ScaleToCover(const QImage& image, int width, int height) {
    if (image.width() == width && image.height() == height) return image;
    const QImage scaled =
        image.scaled(width, height, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - width) / 2, (scaled.height() - height) / 2, width, height);
}

}  // namespace zorim::platform

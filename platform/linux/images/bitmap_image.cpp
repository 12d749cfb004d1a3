#include "bitmap_image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <QFile>
#include <QImageReader>

#include "platform/posix/descriptor_io.h"
#include "platform/posix/files.h"

namespace zorim::platform {

namespace {

std::uint32_t Le32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

std::uint16_t Le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

constexpr const char* kCutShort = "it ends before the last row of its picture";

// Why a read that gave less than was asked for did: the system's reason, else the file's end.
std::string ShortReadProblem(int error) {
    return error != 0 ? std::strerror(error) : kCutShort;
}

// The rounded average of `count` values from their sum. A multiplication by a fixed-point
// reciprocal, exact for the sums a box of up to 64 x 64 pixels makes, in place of a division for
// every colour of every pixel; larger boxes shrink so far that their few divisions cost nothing.
class Average {
public:
    explicit Average(std::uint64_t count)
        : m_count(count), m_reciprocal((std::uint64_t{1} << 32) / count + 1) {}
    std::uint32_t operator()(std::uint64_t sum) const {
        const std::uint64_t rounded = sum + m_count / 2;
        return static_cast<std::uint32_t>(m_count <= 4096 ? (rounded * m_reciprocal) >> 32
                                                          : rounded / m_count);
    }

private:
    std::uint64_t m_count;
    std::uint64_t m_reciprocal;
};

// One file row as it is, blue, green, red (and a byte left unused) a pixel, into image pixels.
void ConvertRow(const unsigned char* source, std::size_t bytesPerPixel, int width, QRgb* target) {
    for (int x = 0; x < width; ++x, source += bytesPerPixel) {
        target[x] = 0xff000000u | std::uint32_t{source[2]} << 16 | std::uint32_t{source[1]} << 8 |
                    source[0];
    }
}

// A 32-bit image whose memory is mapped whole at once, as all of it is written next: touching a
// picture's pages one by one costs a fault for each. The null image when there is no memory.
QImage NewImage(int width, int height) {
    const std::size_t bytes =
        std::size_t{4} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    void* memory =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return {};
    ::madvise(memory, bytes, MADV_HUGEPAGE);
    ::madvise(memory, bytes, MADV_POPULATE_WRITE);
    struct Mapping {
        void* memory;
        std::size_t bytes;
    };
    auto* mapping = new Mapping{memory, bytes};
    return QImage(
        static_cast<uchar*>(memory), width, height, width * 4, QImage::Format_RGB32,
        [](void* info) {
            const auto* mapped = static_cast<Mapping*>(info);
            ::munmap(mapped->memory, mapped->bytes);
            delete mapped;
        },
        mapping);
}

// Halving, the common case of a picture made for a screen twice as large, straight from the two
// rows of the file: no sums kept, and a shift in place of the reciprocal.
void HalveRows(const unsigned char* top, const unsigned char* bottom, std::size_t bytesPerPixel,
               int outWidth, QRgb* target) {
    const std::size_t b = bytesPerPixel;
    for (int x = 0; x < outWidth; ++x, top += 2 * b, bottom += 2 * b) {
        const std::uint32_t blue = (top[0] + top[b] + bottom[0] + bottom[b] + 2u) >> 2;
        const std::uint32_t green = (top[1] + top[b + 1] + bottom[1] + bottom[b + 1] + 2u) >> 2;
        const std::uint32_t red = (top[2] + top[b + 2] + bottom[2] + bottom[b + 2] + 2u) >> 2;
        target[x] = 0xff000000u | red << 16 | green << 8 | blue;
    }
}

// Shrinking by a whole factor k: the file's rows are summed byte by byte, k rows at a time (a
// plain loop the compiler turns into vector additions), and each k x k square of the sums
// becomes one pixel, its average.
class BoxFilter {
public:
    BoxFilter(int k, std::size_t bytesPerPixel, int outWidth)
        : m_k(k),
          m_bytesPerPixel(bytesPerPixel),
          m_outWidth(outWidth),
          m_average(static_cast<std::uint64_t>(k) * static_cast<std::uint64_t>(k)),
          m_sums(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(k) * bytesPerPixel) {
    }

    void Add(const unsigned char* source) {
        std::uint32_t* sums = m_sums.data();
        const std::size_t count = m_sums.size();
        for (std::size_t i = 0; i < count; ++i) sums[i] += source[i];
    }

    // Writes the averages of the rows added since the last call, and starts again.
    void Take(QRgb* target) {
        const std::uint32_t* sums = m_sums.data();
        const std::size_t step = m_bytesPerPixel;
        for (int x = 0; x < m_outWidth; ++x) {
            std::uint64_t blue = 0, green = 0, red = 0;
            for (int i = 0; i < m_k; ++i, sums += step) {
                blue += sums[0];
                green += sums[1];
                red += sums[2];
            }
            target[x] =
                0xff000000u | m_average(red) << 16 | m_average(green) << 8 | m_average(blue);
        }
        std::fill(m_sums.begin(), m_sums.end(), 0);
    }

private:
    int m_k;
    std::size_t m_bytesPerPixel;
    int m_outWidth;
    Average m_average;
    std::vector<std::uint32_t> m_sums;  // k rows of k * outWidth pixels, summed byte by byte
};

// The bitmaps that photographs and screenshots are saved as, uncompressed 24 or 32 bits a pixel,
// are decoded here row by row straight into the image, or into the rows given where they take
// them: several times faster than the general reader, which goes through every pixel byte by
// byte. Nothing, with the reason in `problem`, where the rows are not all there, or empty where
// they could not be passed on.
std::optional<DecodedBitmap> ReadPlainBitmap(int fd, const BitmapHeader& header, QSize cover,
                                             PictureRows* rows, std::string& problem) {
    const auto width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height < 0 ? -header.height : header.height);
    const bool bottomUp = header.height > 0;
    const auto bytesPerPixel = static_cast<std::size_t>(header.bytesPerPixel);
    const std::size_t stride =
        (static_cast<std::size_t>(width) * bytesPerPixel + 3) & ~std::size_t{3};

    struct stat info {};
    if (::fstat(fd, &info) != 0 ||
        static_cast<std::uint64_t>(info.st_size) <
            header.dataOffset + stride * static_cast<unsigned>(height) ||
        ::lseek(fd, header.dataOffset, SEEK_SET) < 0) {
        problem = kCutShort;  // the rows it promises are not there
        return std::nullopt;
    }

    // Shrinking by a whole factor k averages each k x k square of the file's pixels; the last
    // columns and rows that make no whole square are left out.
    int k = 1;
    if (cover.isValid() && !cover.isEmpty()) {
        k = std::max(1, std::min(width / cover.width(), height / cover.height()));
    }
    const int outWidth = width / k;
    const int outHeight = height / k;
    const bool streamed = rows != nullptr && rows->Begin(QSize(outWidth, outHeight));
    QImage image;
    if (!streamed) {
        image = NewImage(outWidth, outHeight);
        if (image.isNull()) {
            problem = "there is no memory for its picture";
            return std::nullopt;
        }
    }
    std::optional<BoxFilter> box;
    if (k > 2) box.emplace(k, bytesPerPixel, outWidth);

    const int fileRows = outHeight * k;
    // A band of rows at a time keeps the read buffer small beside the image; halving takes its
    // pairs of rows from one band.
    const int bandRows = std::max(2, static_cast<int>((256u * 1024u) / stride) & ~1);
    std::vector<unsigned char> band(stride * static_cast<unsigned>(bandRows));
    for (int first = 0; first < fileRows; first += bandRows) {
        const int count = std::min(bandRows, fileRows - first);
        const std::size_t bytes = stride * static_cast<unsigned>(count);
        if (const ReadCount read = ReadAll(fd, band.data(), bytes); read.bytes != bytes) {
            problem = ShortReadProblem(read.error);
            return std::nullopt;
        }
        for (int r = 0; r < count; ++r) {
            const int fileRow = first + r;
            const unsigned char* source = band.data() + stride * static_cast<unsigned>(r);
            if (box) box->Add(source);
            if (fileRow % k != k - 1) continue;
            const int y = bottomUp ? outHeight - 1 - fileRow / k : fileRow / k;
            QRgb* target = streamed ? rows->Row(y) : reinterpret_cast<QRgb*>(image.scanLine(y));
            if (target == nullptr) {
                problem.clear();
                return std::nullopt;
            }
            if (box) {
                box->Take(target);
            } else if (k == 2) {
                HalveRows(source - stride, source, bytesPerPixel, outWidth, target);
            } else {
                ConvertRow(source, bytesPerPixel, outWidth, target);
            }
        }
    }
    if (!streamed) return DecodedBitmap(std::move(image));
    if (!rows->End()) {
        problem.clear();
        return std::nullopt;
    }
    return DecodedBitmap(RowsTaken{});
}

// Any other kind of bitmap, by Qt's general reader. Reading from the open file, not from a copy
// of its bytes in memory, keeps the peak memory of a large bitmap at the size of the decoded
// image.
std::optional<QImage> ReadOtherBitmap(int fd, std::string& problem) {
    ::lseek(fd, 0, SEEK_SET);
    QFile device;
    if (!device.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        problem = device.errorString().toStdString();
        return std::nullopt;
    }
    QImageReader reader(&device, "bmp");
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull()) {
        problem = "it is no bitmap that can be read (" + reader.errorString().toStdString() + ")";
        return std::nullopt;
    }
    return image;
}

// The header is read once, and decides: a bitmap too large is refused before any pixel is read,
// a plain one is decoded here, any other by Qt.
std::optional<DecodedBitmap> Load(const std::string& path, QSize cover, PictureRows* rows,
                                  std::string* problem) {
    std::string why;
    const auto fail = [problem](std::string reason) -> std::optional<DecodedBitmap> {
        if (problem != nullptr) *problem = std::move(reason);
        return std::nullopt;
    };
    const RegularFile file(path);
    if (!file.open()) return fail(file.Problem());
    unsigned char bytes[kBitmapHeaderBytes];
    const ReadCount read = ReadAll(file.fd(), bytes, sizeof bytes);
    if (read.error != 0) return fail(std::strerror(read.error));
    const std::optional<BitmapHeader> header =
        ParseBitmapHeader(std::span<const unsigned char>(bytes, read.bytes));
    if (!header) return fail("it is not a bitmap");
    if (!header->WithinPixelLimit()) return fail("its picture has more pixels than Zorim takes");
    std::optional<DecodedBitmap> decoded;
    if (header->plain()) {
        decoded = ReadPlainBitmap(file.fd(), *header, cover, rows, why);
    } else if (std::optional<QImage> image = ReadOtherBitmap(file.fd(), why)) {
        decoded = DecodedBitmap(std::move(*image));
    }
    if (!decoded) return fail(std::move(why));
    return decoded;
}

}  // namespace

std::optional<BitmapHeader> ParseBitmapHeader(std::span<const unsigned char> bytes) {
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
    BitmapHeader header;
    // The size, once the file is long enough to hold it in either kind of info header. A file
    // too short to tell is left to the decoders, which refuse what they cannot read.
    if (bytes.size() < 26) return header;
    const unsigned char* p = bytes.data();
    const std::uint32_t infoSize = Le32(p + 14);
    constexpr std::uint32_t kCoreHeaderSize = 12;  // the oldest header: 16-bit sizes
    if (infoSize == kCoreHeaderSize) {
        header.width = Le16(p + 18);
        header.height = Le16(p + 20);
        return header;
    }
    header.width = static_cast<std::int32_t>(Le32(p + 18));
    header.height = static_cast<std::int32_t>(Le32(p + 22));
    if (bytes.size() < kBitmapHeaderBytes || infoSize < 40) return header;
    const std::uint16_t bitsPerPixel = Le16(p + 28);
    const std::uint32_t compression = Le32(p + 30);
    constexpr std::uint32_t kUncompressed = 0;
    constexpr std::int64_t kMaxSide = 32768;
    if (compression == kUncompressed && (bitsPerPixel == 24 || bitsPerPixel == 32) &&
        header.width > 0 && header.width <= kMaxSide && header.height != 0 &&
        header.height >= -kMaxSide && header.height <= kMaxSide) {
        header.bytesPerPixel = bitsPerPixel / 8;
        header.dataOffset = Le32(p + 10);
    }
    return header;
}

bool BitmapHeader::WithinPixelLimit() const {
    return std::abs(width) * std::abs(height) <= kMaxBitmapPixels;
}

std::optional<QImage> LoadBitmapImage(const std::string& path, QSize cover, std::string* problem) {
    std::optional<DecodedBitmap> decoded = Load(path, cover, nullptr, problem);
    if (!decoded) return std::nullopt;
    // With no rows to take, every picture comes as its image.
    return std::get<QImage>(std::move(*decoded));
}

std::optional<DecodedBitmap> LoadBitmap(const std::string& path, QSize cover, PictureRows& rows,
                                        std::string* problem) {
    return Load(path, cover, &rows, problem);
}

QRect CoverPart(QSize picture, int width, int height) {
    // The part that shows has the screen's proportions and is as large as the picture allows,
    // around its centre. Scaling the whole picture first would make a 32768 x 1 picture 1080
    // rows high and 35 million pixels wide before the cut.
    const std::int64_t pictureWidth = picture.width();
    const std::int64_t pictureHeight = picture.height();
    std::int64_t partWidth = pictureWidth;
    std::int64_t partHeight = pictureHeight;
    if (pictureWidth * height > pictureHeight * width) {
        partWidth = std::clamp<std::int64_t>((pictureHeight * width + height / 2) / height, 1,
                                             pictureWidth);
    } else {
        partHeight =
            std::clamp<std::int64_t>((pictureWidth * height + width / 2) / width, 1, pictureHeight);
    }
    return QRect(static_cast<int>((pictureWidth - partWidth) / 2),
                 static_cast<int>((pictureHeight - partHeight) / 2), static_cast<int>(partWidth),
                 static_cast<int>(partHeight));
}

QImage ScaleToCover(const QImage& image, int width, int height) {
    if (image.isNull() || width <= 0 || height <= 0) return {};
    if (image.width() == width && image.height() == height) return image;
    const QRect part = CoverPart(image.size(), width, height);
    const QImage shown = part.size() == image.size() ? image : image.copy(part);
    if (shown.isNull()) return {};
    return shown.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace zorim::platform

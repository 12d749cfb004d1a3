// A share that stops answering, as a network share or a disk that has gone to sleep does: a FUSE
// file system whose root holds one bitmap, a.bmp. Looking a name up answers at once; listing the
// root or reading the bitmap holds on for the given number of seconds first.
//
// Usage: stalled_share <mount point> <seconds>
// It runs in the foreground until it is unmounted or ended by a signal.

#define FUSE_USE_VERSION 31

#include <fuse.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

unsigned g_stallSeconds = 0;

// A bitmap header of a 1 x 1 picture, 24 bits, and its one pixel.
const unsigned char kBitmap[] = {
    'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0,   24,
    0,   0,   0,  0, 0, 4, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0};

bool IsBitmap(const char* path) {
    return std::strcmp(path, "/a.bmp") == 0;
}

int GetAttr(const char* path, struct stat* info, fuse_file_info* /*file*/) {
    std::memset(info, 0, sizeof *info);
    if (std::strcmp(path, "/") == 0) {
        info->st_mode = S_IFDIR | 0755;
        info->st_nlink = 2;
        return 0;
    }
    if (!IsBitmap(path)) return -ENOENT;
    info->st_mode = S_IFREG | 0644;
    info->st_nlink = 1;
    info->st_size = sizeof kBitmap;
    return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t /*offset*/,
            fuse_file_info* /*file*/, fuse_readdir_flags /*flags*/) {
    if (std::strcmp(path, "/") != 0) return -ENOENT;
    ::sleep(g_stallSeconds);
    for (const char* name : {".", "..", "a.bmp"}) {
        fill(buffer, name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    }
    return 0;
}

int Open(const char* path, fuse_file_info* /*file*/) {
    return IsBitmap(path) ? 0 : -ENOENT;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* /*file*/) {
    if (!IsBitmap(path)) return -ENOENT;
    ::sleep(g_stallSeconds);
    if (offset >= static_cast<off_t>(sizeof kBitmap)) return 0;
    const size_t count = std::min(size, sizeof kBitmap - static_cast<size_t>(offset));
    std::memcpy(buffer, kBitmap + offset, count);
    return static_cast<int>(count);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <mount point> <seconds>\n", argv[0]);
        return 2;
    }
    g_stallSeconds = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    fuse_operations operations{};
    operations.getattr = GetAttr;
    operations.readdir = ReadDir;
    operations.open = Open;
    operations.read = Read;
    // In the foreground, and with a thread for each request, so that a stalled listing does
    // not hold up the look-ups beside it.
    std::string foreground = "-f";
    char* arguments[] = {argv[0], argv[1], foreground.data()};
    return fuse_main(3, arguments, &operations, nullptr);
}

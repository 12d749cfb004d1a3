// Loaded into a program under test (LD_PRELOAD), this makes the system's fsync of one folder fail
// with EIO, as a failing disk makes it: the folder named by ZORIM_TEST_FAILING_FOLDER. Every other
// fsync, of files and of other folders, is the system's own.

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace {

bool IsFailingFolder(int fd) {
    const char* folder = std::getenv("ZORIM_TEST_FAILING_FOLDER");
    struct stat failing {};
    struct stat synced {};
    return folder != nullptr && ::stat(folder, &failing) == 0 && ::fstat(fd, &synced) == 0 &&
           S_ISDIR(synced.st_mode) && synced.st_dev == failing.st_dev &&
           synced.st_ino == failing.st_ino;
}

}  // namespace

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto systemFsync = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    if (IsFailingFolder(fd)) {
        errno = EIO;
        return -1;
    }
    return systemFsync(fd);
}

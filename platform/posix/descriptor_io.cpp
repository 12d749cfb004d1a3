/*
 * Repeats read() and write() until the whole count has moved, retrying on EINTR and stepping past
 * each partial transfer.
 */
#include "descriptor_io.h"

#include <unistd.h>

#include <cerrno>

namespace zorim::platform {

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t count = ::write(fd, bytes, size);
        if (count < 0 && errno == EINTR) continue;
        // A write that moves nothing returns false; ENOSPC gives that false a meaningful errno.
        if (count == 0) errno = ENOSPC;
        if (count <= 0) return false;
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

ReadCount ReadAll(int fd, void* buffer, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    ReadCount done;
    while (done.bytes < size) {
        const ssize_t count = ::read(fd, bytes + done.bytes, size - done.bytes);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) done.error = errno;
        // End of file (a read of 0) stops with error 0; the caller compares bytes with size.
        if (count <= 0) break;
        done.bytes += static_cast<std::size_t>(count);
    }
    return done;
}

}  // namespace zorim::platform

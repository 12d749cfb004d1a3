#pragma once

#include <cstddef>
#include <string_view>

namespace zorim::platform {

// Whole reads and writes on a file descriptor. A system call may move fewer bytes than asked,
// and one that a signal interrupts moves none and fails with EINTR; both are taken up again
// here, so that no caller mistakes them for an end or a failure. Only read() and write() are
// called: both are safe in a signal's handler and in a forked child before it runs a program.

// Writes every byte, or returns false with errno set: a write that took nothing (a full
// device) is told as ENOSPC. On a descriptor that does not wait, a full pipe or socket fails
// with EAGAIN.
bool WriteAll(int fd, const void* data, std::size_t size);
inline bool WriteAll(int fd, std::string_view text) {
    return WriteAll(fd, text.data(), text.size());
}

// What ReadAll read: all the bytes asked for, unless the file ended first or a read failed.
struct ReadCount {
    std::size_t bytes = 0;
    int error = 0;  // the errno of the read that failed; 0 when none did
};
// Reads until `size` bytes, the end of the file or a failed read.
ReadCount ReadAll(int fd, void* buffer, std::size_t size);

}  // namespace zorim::platform

#include "platform/posix/descriptor_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "support/sandbox.h"

namespace zorim::platform {
namespace {

// Both ends of a pipe, closed when it goes.
struct Pipe {
    Pipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
    ~Pipe() {
        for (const int end : ends) {
            if (end >= 0) ::close(end);
        }
    }
    void CloseInput() { ::close(std::exchange(ends[1], -1)); }
    int output() const { return ends[0]; }
    int input() const { return ends[1]; }
    int ends[2] = {-1, -1};
};

// A pipe holds 64 KiB: more does not go through in one call.
constexpr std::size_t kPipeHolds = 64 * 1024;

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    return bytes;
}

TEST(DescriptorIoTest, ReadAllTellsTheEndFromAFailure) {
    Pipe pipe;
    ASSERT_TRUE(WriteAll(pipe.input(), "abcdef"));
    pipe.CloseInput();
    char buffer[16] = {};
    ReadCount read = ReadAll(pipe.output(), buffer, 4);
    EXPECT_EQ(read.bytes, 4u);
    EXPECT_EQ(read.error, 0);
    read = ReadAll(pipe.output(), buffer + 4, sizeof buffer - 4);
    EXPECT_EQ(read.bytes, 2u);  // the pipe ended
    EXPECT_EQ(read.error, 0);
    EXPECT_EQ(std::string(buffer), "abcdef");

    test::TempDir dir;
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    read = ReadAll(folder, buffer, sizeof buffer);
    ::close(folder);
    EXPECT_EQ(read.bytes, 0u);
    EXPECT_EQ(read.error, EISDIR);
}

// The system call a thread of this process waits in, or -1 while it runs.
long WaitingIn(pid_t thread) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    std::string call;
    in >> call;
    return call.empty() || call == "running" ? -1 : std::stol(call);
}

// A signal whose handler only counts and, unlike the program's, lets the call it interrupts
// fail with EINTR, or end short once it moved some bytes.
class InterruptingSignal {
public:
    InterruptingSignal() {
        struct sigaction action {};
        action.sa_handler = [](int) { ++s_handled; };
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGUSR1, &action, &m_saved);
    }
    ~InterruptingSignal() { ::sigaction(SIGUSR1, &m_saved, nullptr); }

    // Interrupts the thread once it waits in the system call, and comes back once the handler
    // ran: the call has ended by then, before anything else could let it go on.
    static void Interrupt(std::thread& thread, const std::atomic<pid_t>& id, long call) {
        while (id == 0 || WaitingIn(id) != call) std::this_thread::yield();
        const int before = s_handled;
        ::pthread_kill(thread.native_handle(), SIGUSR1);
        while (s_handled == before) std::this_thread::yield();
    }

private:
    static inline std::atomic<int> s_handled = 0;
    struct sigaction m_saved {};
};

TEST(DescriptorIoTest, ASignalOrAShortTransferIsTakenUpAgain) {
    if (WaitingIn(static_cast<pid_t>(::gettid())) < 0) {
        GTEST_SKIP() << "/proc does not tell the system call a thread waits in";
    }
    const InterruptingSignal signal;
    {
        SCOPED_TRACE("a read that waits on an empty pipe");
        // What the pipe holds at once, so that a reader that gave up cannot hold the test up.
        const std::string sent = Pattern(kPipeHolds / 2);
        Pipe pipe;
        std::string received(sent.size(), '\0');
        ReadCount read;
        std::atomic<pid_t> id = 0;
        std::thread reader([&] {
            id = ::gettid();
            read = ReadAll(pipe.output(), received.data(), received.size());
        });
        InterruptingSignal::Interrupt(reader, id, SYS_read);
        EXPECT_TRUE(WriteAll(pipe.input(), sent));
        pipe.CloseInput();
        reader.join();
        EXPECT_EQ(read.bytes, sent.size());
        EXPECT_EQ(read.error, 0);
        EXPECT_TRUE(received == sent);
    }
    {
        SCOPED_TRACE("a write that waits on a full pipe, read in pieces meanwhile");
        const std::string sent = Pattern(4 * kPipeHolds);
        Pipe pipe;
        bool written = false;
        std::atomic<pid_t> id = 0;
        std::thread writer([&] {
            id = ::gettid();
            written = WriteAll(pipe.input(), sent);
            pipe.CloseInput();  // a writer that gave up ends the reading
        });
        InterruptingSignal::Interrupt(writer, id, SYS_write);
        std::string received(sent.size(), '\0');
        const ReadCount read = ReadAll(pipe.output(), received.data(), received.size());
        writer.join();
        EXPECT_TRUE(written);
        EXPECT_EQ(read.bytes, sent.size());
        EXPECT_TRUE(received == sent);
    }
}

}  // namespace
}  // namespace zorim::platform

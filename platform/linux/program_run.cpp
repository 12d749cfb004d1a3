/*
 * Starts the program through GLib without letting GLib reap it, waits on a pidfd of the child
 * until it ends or the deadline passes, kills it with SIGKILL if it has not ended, then reaps it
 * with waitpid and turns the wait status into nothing or a reason.
 */
#include "program_run.h"

#include <glib.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "c_owner.h"

namespace zorim::platform {

namespace {

// Waits for the child's end at most `deadline`: true when it ended.
bool EndsWithin(pid_t pid, std::chrono::milliseconds deadline) {
    // glibc 2.36 declares pidfd_open without C linkage for C++; the system call is the same.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // A pidfd that cannot be opened counts as not ended, so the caller kills and reaps the child
    // all the same.
    if (fd < 0) return false;
    pollfd ready{fd, POLLIN, 0};
    int result = 0;
    // The end is fixed once, so a poll interrupted by a signal resumes with the time left; a
    // negative remainder is clamped to 0, making poll return at once.
    const auto end = std::chrono::steady_clock::now() + deadline;
    do {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        result = poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    } while (result < 0 && errno == EINTR);
    close(fd);
    // poll gives 1 when the pidfd turns readable (the process ended), 0 on timeout and -1 on other
    // errors.
    return result > 0;
}

}  // namespace

std::optional<std::string> RunProgram(const std::vector<std::string>& argv,
                                      const Environment& environment,
                                      std::chrono::milliseconds deadline) {
    // Kept in a local so that the envp pointers stay valid until spawning.
    const std::vector<std::string> entries = environment.Entries();
    std::vector<gchar*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<gchar*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<gchar*> envp;
    for (const std::string& entry : entries) envp.push_back(const_cast<gchar*>(entry.c_str()));
    envp.push_back(nullptr);

    GPid pid = 0;
    GErrorOwner error;
    // Without reaping, the child stays a zombie until the waitpid below, so its id cannot pass to
    // another process while pidfd_open and kill use it.
    const auto flags = static_cast<GSpawnFlags>(
        G_SPAWN_SEARCH_PATH_FROM_ENVP | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
        G_SPAWN_STDERR_TO_DEV_NULL | G_SPAWN_STDIN_FROM_DEV_NULL);
    if (!g_spawn_async(nullptr, args.data(), envp.data(), flags, nullptr, nullptr, &pid,
                       error.out())) {
        return argv.front() + " could not be started: " + error->message;
    }
    const bool ended = EndsWithin(pid, deadline);
    if (!ended) kill(pid, SIGKILL);
    int status = 0;
    // Run after a kill too, so the killed child is reaped as well.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended) {
        return argv.front() + " had not ended after " + std::to_string(deadline.count()) + " ms";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    if (WIFEXITED(status)) {
        return argv.front() + " failed with exit status " + std::to_string(WEXITSTATUS(status));
    }
    return argv.front() + " ended by signal " + std::to_string(WTERMSIG(status));
}

}  // namespace zorim::platform

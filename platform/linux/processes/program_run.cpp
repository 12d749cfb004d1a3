#include "program_run.h"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/linux/c_owner.h"
#include "platform/posix/descriptor_io.h"

namespace zorim::platform {

namespace {

// Waits for the child's end at most `deadline`: true when it ended.
bool EndsWithin(pid_t pid, std::chrono::milliseconds deadline) {
    // glibc 2.36 declares pidfd_open without C linkage for C++; the system call is the same.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return false;
    pollfd ready{fd, POLLIN, 0};
    int result = 0;
    const auto end = std::chrono::steady_clock::now() + deadline;
    do {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        result = poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    } while (result < 0 && errno == EINTR);
    close(fd);
    return result > 0;
}

// The part of a detached start that runs in the forked child: only calls that are safe between
// fork and exec in a program with threads. The child leaves Zorim's session and forks the
// program, then ends at once, so that the program belongs to init (or to the session's
// subreaper), which reaps it: Zorim keeps no zombie, and the program outlives it. The program
// reports its process id on `report`, and the errno of a failed exec after it.
[[noreturn]] void RunDetached(char* const* argv, char* const* envp, int report) {
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    const pid_t self = ::getpid();
    if (!WriteAll(report, &self, sizeof self)) ::_exit(1);
    // The report goes to descriptor 3 first, so that the standard streams cannot take its place.
    if (report != 3) {
        ::dup2(report, 3);
        ::fcntl(3, F_SETFD, FD_CLOEXEC);
    }
    // It talks to no one: the standard streams are /dev/null. Its output must not reach Zorim's
    // standard error, which it would go on writing to long after Zorim ended, into a terminal or
    // a log that has moved on.
    const int input = ::open("/dev/null", O_RDONLY);
    if (input > 0) {
        ::dup2(input, 0);
        ::close(input);
    }
    const int output = ::open("/dev/null", O_WRONLY);
    if (output >= 0) {
        ::dup2(output, 1);
        ::dup2(output, 2);
        if (output > 2) ::close(output);
    }
    // No other descriptor reaches the program; the report's closes at exec.
    ::close_range(4, ~0U, 0);
    // Signals that Zorim blocks or ignores would stay so in the program.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &standard, nullptr);
    ::execve(argv[0], argv, envp);
    const int error = errno;
    WriteAll(3, &error, sizeof error);
    ::_exit(127);
}

// The strings as the null-terminated array of pointers that exec takes; they must outlive it.
std::vector<char*> CArray(std::vector<std::string>& strings) {
    std::vector<char*> array;
    for (std::string& text : strings) array.push_back(text.data());
    array.push_back(nullptr);
    return array;
}

}  // namespace

std::optional<std::string> RunProgram(const std::vector<std::string>& argv,
                                      const Environment& environment,
                                      std::chrono::milliseconds deadline) {
    const std::vector<std::string> entries = environment.Entries();
    std::vector<gchar*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<gchar*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<gchar*> envp;
    for (const std::string& entry : entries) envp.push_back(const_cast<gchar*>(entry.c_str()));
    envp.push_back(nullptr);

    GPid pid = 0;
    GErrorOwner error;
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

std::string FindProgram(const std::string& name, const Environment& environment) {
    for (const std::string& folder : AbsoluteFolders(environment.Get("PATH"))) {
        const std::string program = folder + "/" + name;
        struct stat info {};
        if (::stat(program.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(program.c_str(), X_OK) == 0) {
            return program;
        }
    }
    return "";
}

std::optional<pid_t> StartDetached(const std::vector<std::string>& argv,
                                   const Environment& environment) {
    // Made before the fork: the child of a program with threads must not allocate.
    std::vector<std::string> args = argv;
    std::vector<std::string> variables = environment.Entries();
    const std::vector<char*> argArray = CArray(args);
    const std::vector<char*> envArray = CArray(variables);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "zorim: %s could not be started: %s\n", argv.front().c_str(),
                     std::strerror(errno));
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child == 0) RunDetached(argArray.data(), envArray.data(), report[1]);
    ::close(report[1]);
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    pid_t pid = 0;
    int execError = 0;
    // The report's end closes once the program runs (or the child fails): the reads end then.
    const bool reported = ReadAll(report[0], &pid, sizeof pid).bytes == sizeof pid;
    const bool execFailed =
        reported && ReadAll(report[0], &execError, sizeof execError).bytes == sizeof execError;
    ::close(report[0]);
    if (!reported || execFailed) {
        std::fprintf(stderr, "zorim: %s could not be started: %s\n", argv.front().c_str(),
                     std::strerror(execFailed ? execError : EAGAIN));
        return std::nullopt;
    }
    return pid;
}

HeldProcess::HeldProcess(pid_t pid) : m_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}

HeldProcess::~HeldProcess() {
    if (m_fd >= 0) ::close(m_fd);
}

HeldProcess::HeldProcess(HeldProcess&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

HeldProcess& HeldProcess::operator=(HeldProcess&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool HeldProcess::Running() const {
    // A pidfd turns readable once its process has ended.
    pollfd ended{m_fd, POLLIN, 0};
    int result = 0;
    do {
        result = ::poll(&ended, 1, 0);
    } while (result < 0 && errno == EINTR);
    return m_fd >= 0 && result == 0;
}

std::optional<ProcessStat> ReadStat(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(in, text);
    // The command name, in parentheses, may hold blanks and parentheses itself: the fields
    // that follow it are counted from its last closing one.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    std::vector<std::string> field;  // field[0] is the state, field 3 of the file
    for (std::string word; fields >> word;) field.push_back(word);
    if (field.size() < 20) return std::nullopt;
    ProcessStat stat;
    stat.state = field[0].front();
    stat.cpuTicks = std::stoull(field[11]) + std::stoull(field[12]);  // fields 14 and 15
    stat.startTime = field[19];                                       // field 22
    return stat;
}

bool Alive(const ProcessStat& stat) {
    return stat.state != 'Z' && stat.state != 'X';
}

}  // namespace zorim::platform

#include "wallpaper_swaybg.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace zorim::platform {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Process = SwaybgWallpaper::Process;

constexpr const char* kPidKey = "SwaybgPid";
constexpr const char* kStartTimeKey = "SwaybgStartTime";

// What /proc/PID/stat tells of a process.
struct ProcessStat {
    char state = '?';
    std::uint64_t cpuTicks = 0;  // user and system time
    std::string startTime;
};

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

// True when the process holds a socket: swaybg's connection to the compositor.
bool HoldsSocket(pid_t pid) {
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (fs::read_symlink(entry.path(), error).string().rfind("socket:", 0) == 0) return true;
    }
    return false;
}

// Asks the process to end, when it is still the swaybg that was recorded. The check is made on
// a pidfd: once it is held, the process id cannot pass to another process before the signal.
void Stop(const Process& process) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, process.pid, 0));
    if (pidfd < 0) return;  // gone already
    if (IsSwaybg(process)) ::syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0);
    ::close(pidfd);
}

enum class Startup { Drawn, Ended, Slow };

// Waits until the new swaybg has drawn its picture, so that the old one is never ended before and
// no frame goes bare. swaybg tells nothing when it has drawn, and no Wayland protocol shows a
// client another client's surfaces; what the kernel shows is read instead: a swaybg that holds
// its connection to the compositor and has slept without using the processor for a while has
// loaded its picture, committed its surface and waits for the compositor's next event.
Startup WaitUntilDrawn(const Process& process) {
    constexpr auto kSettled = std::chrono::milliseconds(200);
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(SwaybgWallpaper::kStartTimeoutMs);
    bool idle = false;
    std::uint64_t idleTicks = 0;
    Clock::time_point idleSince;
    while (Clock::now() < deadline) {
        const std::optional<ProcessStat> stat = ReadStat(process.pid);
        if (!stat || !Alive(*stat) || stat->startTime != process.startTime) return Startup::Ended;
        const auto now = Clock::now();
        if (stat->state != 'S' || !HoldsSocket(process.pid)) {
            idle = false;
        } else if (!idle || idleTicks != stat->cpuTicks) {
            idle = true;
            idleTicks = stat->cpuTicks;
            idleSince = now;
        } else if (now - idleSince >= kSettled) {
            return Startup::Drawn;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Startup::Slow;
}

// The part of the start that runs in the forked child: only calls that are safe between fork and
// exec in a program with threads. The child leaves Zorim's session and forks swaybg, then ends at
// once, so that swaybg belongs to init (or to the session's subreaper), which reaps it: Zorim
// keeps no zombie, and swaybg outlives it. swaybg reports its process id on `report`, and the
// errno of a failed exec after it.
[[noreturn]] void RunDetached(char* const* argv, char* const* envp, int report) {
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    const pid_t self = ::getpid();
    if (::write(report, &self, sizeof self) != sizeof self) ::_exit(1);
    const int input = ::open("/dev/null", O_RDONLY);
    if (input > 0) {
        ::dup2(input, 0);
        ::close(input);
    }
    // No descriptor of Zorim's but the standard three reaches swaybg; the report's closes at exec.
    if (report != 3) {
        ::dup2(report, 3);
        ::fcntl(3, F_SETFD, FD_CLOEXEC);
    }
    ::close_range(4, ~0U, 0);
    // Signals that Zorim blocks or ignores would stay so in swaybg.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &standard, nullptr);
    ::execve(argv[0], argv, envp);
    const int error = errno;
    (void)!::write(3, &error, sizeof error);
    ::_exit(127);
}

// The strings as the null-terminated array of pointers that exec takes; they must outlive it.
std::vector<char*> CArray(std::vector<std::string>& strings) {
    std::vector<char*> array;
    for (std::string& text : strings) array.push_back(text.data());
    array.push_back(nullptr);
    return array;
}

std::vector<ProfileFile::Entry> ProcessEntries(const Process* process) {
    return {{kPidKey, process != nullptr ? std::to_string(process->pid) : ""},
            {kStartTimeKey, process != nullptr ? process->startTime : ""}};
}

}  // namespace

bool IsSwaybg(const Process& process) {
    const std::optional<ProcessStat> stat = ReadStat(process.pid);
    if (!stat || !Alive(*stat) || stat->startTime != process.startTime) return false;
    std::ifstream in("/proc/" + std::to_string(process.pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name == "swaybg";
}

SwaybgWallpaper::SwaybgWallpaper(const Environment& environment)
    : m_environment(environment), m_record(environment) {}

std::string SwaybgWallpaper::Describe() const {
    return "swaybg (Zorim starts swaybg on this Wayland compositor and ends only a swaybg it "
           "started; the wallpaper is kept in " +
           m_record.file().string() + ")";
}

std::optional<Process> SwaybgWallpaper::Recorded() const {
    const std::optional<std::string> pid = m_record.Alongside(kPidKey);
    const std::optional<std::string> startTime = m_record.Alongside(kStartTimeKey);
    if (!pid || !startTime) return std::nullopt;
    const Process process{ParseProfileInt(*pid), *startTime};
    if (process.pid <= 0 || !IsSwaybg(process)) return std::nullopt;
    return process;
}

std::string SwaybgWallpaper::FindSwaybg() const {
    for (const std::string& folder : AbsoluteFolders(m_environment.Get("PATH"))) {
        const std::string program = folder + "/swaybg";
        struct stat info {};
        if (::stat(program.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(program.c_str(), X_OK) == 0) {
            return program;
        }
    }
    return "";
}

std::optional<Process> SwaybgWallpaper::Start(const std::string& program,
                                              const std::string& picture) const {
    // Made before the fork: the child of a program with threads must not allocate.
    std::vector<std::string> argv = {program, "-o", "*", "-i", picture, "-m", "fill"};
    std::vector<std::string> variables = m_environment.Entries();
    const std::vector<char*> args = CArray(argv);
    const std::vector<char*> envp = CArray(variables);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "zorim: swaybg could not be started: %s\n", std::strerror(errno));
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child == 0) RunDetached(args.data(), envp.data(), report[1]);
    ::close(report[1]);
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    Process process;
    int execError = 0;
    const bool reported = ::read(report[0], &process.pid, sizeof process.pid) ==
                          static_cast<ssize_t>(sizeof process.pid);
    const bool execFailed = reported && ::read(report[0], &execError, sizeof execError) ==
                                            static_cast<ssize_t>(sizeof execError);
    ::close(report[0]);
    if (!reported || execFailed) {
        std::fprintf(stderr, "zorim: %s could not be started: %s\n", program.c_str(),
                     std::strerror(execFailed ? execError : EAGAIN));
        return std::nullopt;
    }
    const std::optional<ProcessStat> stat = ReadStat(process.pid);
    if (!stat || !Alive(*stat)) {
        std::fprintf(stderr, "zorim: swaybg ended at once\n");
        return std::nullopt;
    }
    process.startTime = stat->startTime;
    return process;
}

bool SwaybgWallpaper::Set(const std::string& path) {
    const std::optional<Process> previous = Recorded();
    if (path.empty()) {
        if (previous) Stop(*previous);
        return m_record.Record("", ProcessEntries(nullptr)).ok();
    }
    if (!IsReadableBitmap(path)) return false;
    const std::string program = FindSwaybg();
    if (program.empty()) {
        std::fprintf(stderr,
                     "zorim: swaybg, which draws the wallpaper on this Wayland compositor, is not "
                     "in PATH: install the swaybg package\n");
        return false;
    }
    // An absolute path: a file name that begins with "-" cannot be taken for an option.
    std::error_code error;
    const std::string picture = fs::absolute(path, error).string();
    if (error) return false;
    const std::optional<Process> started = Start(program, picture);
    if (!started) return false;
    // A swaybg still busy at the deadline is loading a large picture: the old one goes all the
    // same, for two of them would stay up otherwise.
    if (WaitUntilDrawn(*started) == Startup::Ended) {
        std::fprintf(stderr, "zorim: swaybg ended without showing %s\n", picture.c_str());
        return false;
    }
    // Recorded before the old one is ended: a swaybg that cannot be recorded could never be
    // ended by Zorim, so it goes and the old picture stays.
    if (const ProfileFile::WriteResult written = m_record.Record(path, ProcessEntries(&*started));
        !written) {
        std::fprintf(stderr, "zorim: %s\n", written.reason.c_str());
        Stop(*started);
        return false;
    }
    if (previous) Stop(*previous);
    return true;
}

std::optional<std::string> SwaybgWallpaper::Current() {
    return m_record.Current();
}

bool SwaybgWallpaper::Shows(const std::string& path) {
    return Current() == path && (path.empty() || Recorded().has_value());
}

UnknownWaylandWallpaper::UnknownWaylandWallpaper(const Environment& environment, std::string which)
    : m_which(std::move(which)), m_record(environment) {}

std::string UnknownWaylandWallpaper::Describe() const {
    return "Wayland (no way known to set the wallpaper of this Wayland compositor: " + m_which +
           "; the last wallpaper set is read from " + m_record.file().string() + ")";
}

bool UnknownWaylandWallpaper::Set(const std::string&) {
    std::fprintf(stderr,
                 "zorim: no way known to set the wallpaper of this Wayland compositor (%s)\n",
                 m_which.c_str());
    return false;
}

}  // namespace zorim::platform

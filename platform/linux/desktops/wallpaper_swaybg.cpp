#include "wallpaper_swaybg.h"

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
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/processes/program_run.h"

namespace zorim::platform {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Process = SwaybgWallpaper::Process;

constexpr const char* kPidKey = "SwaybgPid";
constexpr const char* kStartTimeKey = "SwaybgStartTime";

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

std::optional<Process> SwaybgWallpaper::Start(const std::string& program,
                                              const std::string& picture) const {
    const std::optional<pid_t> pid =
        StartDetached({program, "-o", "*", "-i", picture, "-m", "fill"}, m_environment);
    if (!pid) return std::nullopt;
    const std::optional<ProcessStat> stat = ReadStat(*pid);
    if (!stat || !Alive(*stat)) {
        std::fprintf(stderr, "zorim: swaybg ended at once\n");
        return std::nullopt;
    }
    return Process{*pid, stat->startTime};
}

bool SwaybgWallpaper::Set(const std::string& path) {
    const std::optional<Process> previous = Recorded();
    if (path.empty()) {
        if (previous) Stop(*previous);
        return m_record.Record("", ProcessEntries(nullptr)).ok();
    }
    if (!IsReadableBitmap(path)) return false;
    const std::string program = FindProgram("swaybg", m_environment);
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

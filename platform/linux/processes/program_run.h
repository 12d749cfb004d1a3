#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/environment.h"

namespace zorim::platform {

// Runs a desktop's own command-line tool to its end: argv[0] is looked up in the environment's
// PATH and given the arguments as they are, through no shell, with `environment` as its whole
// environment and its output discarded. Nothing when it exited with 0; else the reason (it could
// not start, it failed, or it had not ended by the deadline, when it is killed).
std::optional<std::string> RunProgram(const std::vector<std::string>& argv,
                                      const Environment& environment,
                                      std::chrono::milliseconds deadline);

// The first regular, executable file named `name` in the environment's PATH (absolute folders
// only), or the empty text.
std::string FindProgram(const std::string& name, const Environment& environment);

// Starts `argv` (argv[0] an absolute path) as a program that outlives Zorim: in a session of its
// own, with its standard input and output on /dev/null, no descriptor of Zorim's, every signal at
// its default, and `environment` as its whole environment. Zorim keeps no zombie of it. Its process
// id; nothing, with the reason said, when it could not be started.
std::optional<pid_t> StartDetached(const std::vector<std::string>& argv,
                                   const Environment& environment);

// A process held by its pidfd, which names that process alone whatever later becomes of its id.
class HeldProcess {
public:
    // Holds the process of that id; held() is false where it cannot be (it is gone, or it is not
    // seen from this process namespace).
    explicit HeldProcess(pid_t pid);
    ~HeldProcess();
    HeldProcess(HeldProcess&& other) noexcept;
    HeldProcess& operator=(HeldProcess&& other) noexcept;

    bool held() const { return m_fd >= 0; }
    // False once the process has ended, whether or not it was reaped yet: one system call.
    bool Running() const;

private:
    int m_fd = -1;
};

// What /proc/PID/stat tells of a process.
struct ProcessStat {
    char state = '?';
    std::uint64_t cpuTicks = 0;  // user and system time
    std::string startTime;
};

std::optional<ProcessStat> ReadStat(pid_t pid);

// False for a process that has ended, whether or not it was reaped yet.
bool Alive(const ProcessStat& stat);

}  // namespace zorim::platform

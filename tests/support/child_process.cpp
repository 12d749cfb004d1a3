#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zorim::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const platform::Environment& environment) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy, so only descriptor 3 reaches the child.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);

    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> texts;
    for (const auto& [name, value] : environment.variables) texts.push_back(name + "=" + value);
    std::vector<char*> env;
    for (std::string& text : texts) env.push_back(text.data());
    env.push_back(nullptr);

    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data()) == 0) m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    m_pipe = fds[0];
}

ChildProcess::~ChildProcess() {
    if (m_pipe >= 0) ::close(m_pipe);
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        // Some programs deadlock in their own SIGTERM handler (xfwm4 quits its main loop from
        // there); those are killed.
        if (!WaitFor(std::chrono::seconds(5))) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
}

bool CatchesSignals(pid_t pid) {
    for (int tries = 0; tries < 500; ++tries) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            if (caught & (1ULL << (SIGTERM - 1))) return true;
        }
        ::usleep(20'000);
    }
    return false;
}

int ChildProcess::Wait() {
    if (m_pid <= 0) return -1;
    int status = 0;
    const pid_t ended = ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (m_pid > 0) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        ::usleep(20'000);
    }
    return -1;
}

std::optional<std::string> ChildProcess::ReadLine() {
    std::string line;
    while (true) {
        pollfd ready{m_pipe, POLLIN, 0};
        if (::poll(&ready, 1, 30000) <= 0) return std::nullopt;
        char c;
        if (::read(m_pipe, &c, 1) != 1) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
}

std::optional<int> RunInChild(std::chrono::milliseconds limit, const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) ::_exit(body());
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return std::nullopt;
        }
        ::usleep(10'000);
    }
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

bool ProgramExists(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

XServer::XServer(const platform::Environment& environment, int width, int height)
    : m_process(ProgramExists("Xvfb")
                    ? std::vector<std::string>{"Xvfb", "-displayfd", "3", "-noreset", "-nolisten",
                                               "tcp", "-screen", "0",
                                               std::to_string(width) + "x" +
                                                   std::to_string(height) + "x24"}
                    : std::vector<std::string>{"/nonexistent"},
                environment) {
    if (!m_process.started()) return;
    const std::optional<std::string> number = m_process.ReadLine();
    if (number && !number->empty()) m_display = ":" + *number;
}

}  // namespace zorim::test

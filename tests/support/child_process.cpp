/*
 * Starts and ends the processes the tests need: plain child programs, forked copies of the test
 * itself, and X servers. ChildProcess spawns a program with a pipe on its descriptor 3, and
 * ReadLine reads the first line the child writes there. Wait and WaitFor reap the child and set
 * m_pid to -1, so the destructor signals only a child not yet reaped. XServer runs Xvfb or Xorg as
 * a ChildProcess and reads its display number from that pipe; with several monitors it then runs
 * xrandr against the new display. m_problem holds the reason when a server is missing or does not
 * come up.
 */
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
                           const platform::Environment& environment,
                           const std::filesystem::path& errorsTo) {
    int fds[2];
    // If the pipe cannot be made, the constructor returns with m_pid still -1, so started() is
    // false and the destructor does nothing.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy, so only descriptor 3 reaches the child.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    // With no path given, the child keeps the test's standard error.
    if (!errorsTo.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsTo.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }

    std::vector<char*> args;
    // posix_spawnp takes non-const pointers but does not write through them; the strings in argv
    // outlive the call.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // All texts are built before any pointer into them is taken, so growing the vector cannot
    // leave env pointing at moved strings.
    std::vector<std::string> texts;
    // The child gets only these variables, not the test process's own environment.
    for (const auto& [name, value] : environment.variables) texts.push_back(name + "=" + value);
    std::vector<char*> env;
    for (std::string& text : texts) env.push_back(text.data());
    env.push_back(nullptr);

    pid_t pid = -1;
    // If the spawn fails, m_pid stays -1 and m_pipe still holds the read end; ReadLine then sees
    // end of file, because no process holds the write end any more.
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
        // 500 tries 20 ms apart make the 10 s limit. If the process is gone, the file does not
        // open and the loop just tries again until then.
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            // SigCgt is a hex mask in which bit n-1 stands for signal n; SIGTERM, 15, is bit 14,
            // or 0x4000. substr(7) drops the field name, and stoull skips the tab before the
            // digits.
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
    // A child ended by a signal gives -1, and so does a failed waitpid.
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A child never started, or already reaped, gives -1 at once.
    while (m_pid > 0) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        // The deadline is checked only after a poll, so a limit of zero still polls once and
        // reports a child that has already ended.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        ::usleep(20'000);
    }
    return -1;
}

std::optional<std::string> ChildProcess::ReadLine() {
    std::string line;
    while (true) {
        // The 30 s wait applies to each byte on its own, so a line sent slowly can take longer in
        // all. Reading one byte at a time leaves nothing after the line end unread in a buffer.
        pollfd ready{m_pipe, POLLIN, 0};
        if (::poll(&ready, 1, 30000) <= 0) return std::nullopt;
        char c;
        // End of file (0) or an error discards any part of a line already read.
        if (::read(m_pipe, &c, 1) != 1) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
}

std::optional<Finished> RunForErrors(const std::vector<std::string>& argv,
                                     const platform::Environment& environment) {
    // folder is declared before process, so it is destroyed after it: the child has ended before
    // its error file is removed.
    const TempDir folder;
    const std::filesystem::path errors = folder.path() / "errors";
    ChildProcess process(argv, environment, errors);
    if (!process.started()) return std::nullopt;
    // On a timeout, process goes out of scope and its destructor sends SIGTERM, then SIGKILL after
    // 5 s.
    const std::optional<int> status = process.WaitFor(std::chrono::seconds(30));
    if (!status) return std::nullopt;
    return Finished{*status, ReadFile(errors)};
}

std::optional<int> RunInChild(std::chrono::milliseconds limit, const std::function<int()>& body) {
    // Flushes every stdio buffer first, so the child's copy holds no unwritten output that it
    // could write a second time.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    // _exit skips exit handlers and static destructors in the copy; only the low 8 bits of body's
    // result reach the parent.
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
    // A crash, that is an end by a signal, gives nothing rather than a status.
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

bool ProgramExists(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The test is <= so that the entry after the last colon is tried too: "/a:/b" tries "/a/name",
    // then "/b/name", then start becomes 6 and the loop stops. An empty entry is tried as "/name".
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
    : XServer(environment, XScreen{XScreen::Server::Xvfb, 1, width, height}) {}

XServer::XServer(const platform::Environment& environment, const XScreen& screen)
    : m_screen(screen) {
    if (screen.server == XScreen::Server::Xvfb) {
        StartXvfb(environment);
    } else {
        StartXorg(environment);
    }
    // No process means the program was missing; m_problem already says so.
    if (!m_process) return;
    const std::optional<std::string> number = m_process->ReadLine();
    if (number && !number->empty()) {
        m_display = ":" + *number;
        if (m_screen.monitors > 1) ConnectMonitors(environment);
    } else if (m_problem.empty()) {
        m_problem = "the X server did not start";
    }
}

// The dummy driver connects only its first output at start; any other is connected by being
// given a mode, each right of the one before.
void XServer::ConnectMonitors(const platform::Environment& environment) {
    platform::Environment onServer = environment;
    onServer.variables["DISPLAY"] = m_display;
    const auto run = [&onServer](const std::vector<std::string>& argv) {
        ChildProcess xrandr(argv, onServer);
        return xrandr.WaitFor(std::chrono::seconds(30)) == 0;
    };
    // With 3 monitors, DUMMY1 goes right of DUMMY0, then DUMMY2 right of DUMMY1.
    for (int monitor = 1; monitor < m_screen.monitors; ++monitor) {
        const std::string output = "DUMMY" + std::to_string(monitor);
        const std::string left = "DUMMY" + std::to_string(monitor - 1);
        if (!run({"xrandr", "--addmode", output, "640x480"}) ||
            !run({"xrandr", "--output", output, "--mode", "640x480", "--right-of", left})) {
            // Clearing m_display makes display() empty, which is how callers learn the server
            // cannot be used.
            m_problem = "xrandr could not connect " + output + " (x11-xserver-utils is needed)";
            m_display.clear();
            return;
        }
    }
    // The server marks an output connected only when it next probes the outputs, and a command
    // that sets a mode does not; until then clients that read its current state without a probe,
    // as GTK does, see the last output disconnected and leave it out. Listing the monitors probes.
    if (!run({"xrandr", "--listmonitors"})) {
        m_problem = "xrandr could not probe the outputs";
        m_display.clear();
    }
}

// The server goes before the folder that holds its log.
XServer::~XServer() {
    m_process.reset();
}

void XServer::StartXvfb(const platform::Environment& environment) {
    if (!ProgramExists("Xvfb")) {
        m_problem = "Xvfb is missing (scripts/setup.sh build)";
        return;
    }
    const std::string size =
        std::to_string(m_screen.width) + "x" + std::to_string(m_screen.height) + "x24";
    // -displayfd 3 makes the server write its display number to the pipe that the constructor
    // reads; -noreset keeps it from resetting when its last client leaves.
    std::vector<std::string> command{"Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp"};
    for (int screen = 0; screen < m_screen.screens; ++screen) {
        command.insert(command.end(), {"-screen", std::to_string(screen), size});
    }
    // Drops the extension, for tests of a display without shared memory.
    if (!m_screen.sharedMemory) command.insert(command.end(), {"-extension", "MIT-SHM"});
    m_process = std::make_unique<ChildProcess>(command, environment);
}

namespace {

constexpr const char* kDummyDriver = "/usr/lib/xorg/modules/drivers/dummy_drv.so";

// The dummy driver with the 640 x 480, 60 Hz mode on its first output, DUMMY0. No input devices:
// none are needed, and finding them needs udev, which a container does not have.
constexpr const char* kDummyConfiguration = R"(Section "Monitor"
  Identifier "Monitor"
  HorizSync 5-1000
  VertRefresh 5-200
  Modeline "640x480" 25.175 640 656 752 800 480 490 492 525
EndSection
Section "Device"
  Identifier "Card"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Screen"
  Identifier "Screen"
  Device "Card"
  Monitor "Monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "640x480"
  EndSubSection
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
)";

}  // namespace

void XServer::StartXorg(const platform::Environment& environment) {
    if (!ProgramExists("Xorg") || !std::filesystem::exists(kDummyDriver)) {
        m_problem = "Xorg or its dummy video driver is missing (scripts/setup.sh desktops)";
        return;
    }
    // m_folder is kept for the server's whole life, because Xorg writes its log there while it
    // runs.
    m_folder = std::make_unique<TempDir>();
    const std::filesystem::path config = m_folder->path() / "xorg.conf";
    WriteFile(config, kDummyConfiguration);
    // No virtual terminal: a container has no console, and the dummy driver draws none.
    m_process = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xorg", "-displayfd", "3", "-noreset", "-nolisten", "tcp",
                                 "-novtswitch", "-sharevts", "-config", config.string(), "-logfile",
                                 (m_folder->path() / "Xorg.log").string()},
        environment);
}

}  // namespace zorim::test

#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/environment.h"
#include "support/sandbox.h"

namespace zorim::test {

// A server a test starts and owns: started from an argv array (no shell) with the test's
// environment, and ended by its PID when the object goes (killed when it has not ended 5 s after
// being asked to).
class ChildProcess {
public:
    // Starts argv[0], looked up in PATH. The child's file descriptor 3 is the write end of a
    // pipe, for servers that report their address or display there (-displayfd 3,
    // --print-address=3). The child's standard error goes to `errorsTo` when one is given, for a
    // test that reads what the program said; else to the test's own.
    ChildProcess(const std::vector<std::string>& argv, const platform::Environment& environment,
                 const std::filesystem::path& errorsTo = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    // Waits for the child to end by itself and gives its exit status (-1 when it did not exit).
    int Wait();
    // Waits at most `limit` for the child to end by itself; nothing while it still runs then.
    std::optional<int> WaitFor(std::chrono::milliseconds limit);
    pid_t pid() const { return m_pid; }
    // The first line the child wrote to descriptor 3, without its line end; nothing when the
    // child closed it first or wrote nothing for half a minute.
    std::optional<std::string> ReadLine();

private:
    pid_t m_pid = -1;
    int m_pipe = -1;
};

// How a program that ran to its end ended: its exit status (-1 when it did not exit) and what it
// wrote on standard error.
struct Finished {
    int status = -1;
    std::string errors;
};

// Runs a program to its end, with what it writes on standard error kept; nothing when it had not
// ended within half a minute (it is then killed).
std::optional<Finished> RunForErrors(const std::vector<std::string>& argv,
                                     const platform::Environment& environment);

// Runs `body` in a forked copy of the test process and gives its result (0 to 255), or nothing
// when it crashed or had not ended within the time, in which case it is killed. For code that
// may block or run away on a fault: a test of it then fails instead of hanging. The body may also
// end the process itself (_exit), as a kill would.
std::optional<int> RunInChild(std::chrono::milliseconds limit, const std::function<int()>& body);

// True once the process catches SIGTERM, which Zorim does from the moment its window exists:
// from then on a signal closes it in order. Waits up to 10 s for it. Read from the kernel's own
// account of the process, so the program needs no hook of its own for it.
bool CatchesSignals(pid_t pid);

// True when the program is found in the PATH of the process.
bool ProgramExists(const std::string& name);

// What X server a test gets. Xvfb is quick and needs nothing; Xorg with the dummy video driver
// has what some desktops need and Xvfb lacks: a mode with a refresh rate (Cinnamon starts on no
// other) and RandR outputs, one for each monitor (xfdesktop draws only on outputs).
struct XScreen {
    enum class Server { Xvfb, XorgDummy };
    Server server = Server::Xvfb;
    // Side by side from left to right, each of the size below; more than one only with Xorg.
    int monitors = 1;
    int width = 320;
    int height = 240;
    // Xvfb only: whether it offers shared memory (MIT-SHM), as a local server does.
    bool sharedMemory = true;
    // Xvfb only: the X screens of the display, each of the size above with a root of its own.
    int screens = 1;

    // Xorg's dummy driver draws monitors of 640 x 480, its smallest mode.
    static XScreen Xorg(int monitors) { return {Server::XorgDummy, monitors, 640, 480}; }
};

// An X server of its own on a free display, ended by its PID when the object goes.
class XServer {
public:
    // Xvfb with one screen of the given size.
    XServer(const platform::Environment& environment, int width, int height);
    XServer(const platform::Environment& environment, const XScreen& screen);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when the server is missing or did not start; problem() then says why.
    const std::string& display() const { return m_display; }
    const std::string& problem() const { return m_problem; }
    const XScreen& screen() const { return m_screen; }
    // The server's process, for a test that makes it go away under a client.
    pid_t pid() const { return m_process ? m_process->pid() : -1; }

private:
    void StartXvfb(const platform::Environment& environment);
    void StartXorg(const platform::Environment& environment);
    void ConnectMonitors(const platform::Environment& environment);

    XScreen m_screen;
    std::unique_ptr<TempDir> m_folder;  // Xorg's configuration and log
    std::unique_ptr<ChildProcess> m_process;
    std::string m_display;
    std::string m_problem;
};

}  // namespace zorim::test

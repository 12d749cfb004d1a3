#include "session_end.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "frmMain.h"
#include "platform/posix/descriptor_io.h"
#include "platform/posix/linux_system.h"

namespace zorim::app {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// A signal may come at any point of the program, so its handler only writes a byte to this
// pair of sockets; the event loop reads it and closes the window in its own time.
int g_signalSockets[2] = {-1, -1};

// The window whose settings an unforeseen end of the process writes; null once it is gone.
std::atomic<frmMain*> g_window = nullptr;

// The end of a session is over one desktop deadline after it was asked for, whatever holds it
// up: every desktop call and folder listing is given up by then.
constexpr auto kEndDeadline = platform::LinuxSystem::kDesktopDeadline;

void SaveAtExit() {
    if (frmMain* window = g_window.load()) window->SaveAtExit();
}

// The last resort when the window's own thread does not come back in time (a system call that a
// share or a disk never answers): once the session has asked to end, the settings are written
// from a thread of its own one deadline later and the process ends. The thread waits on a pipe
// from the start, since a window's thread that is stuck would never start it; a signal's handler
// may write to a pipe. A save under way on the window's thread is waited for a moment, never run
// twice, and a start-up still under way writes nothing: what it has read so far is not the
// user's whole settings.
int g_hardStop[2] = {-1, -1};

// The signals of an end are blocked on the window's thread (and the threads it starts): one
// delivered to it while a system call holds it in the kernel would wait there unhandled. They
// reach the program through a thread that is never stuck, this one.
void SetEndSignals(int how) {
    sigset_t endSignals;
    ::sigemptyset(&endSignals);
    for (const int signal : kSignals) ::sigaddset(&endSignals, signal);
    ::pthread_sigmask(how, &endSignals, nullptr);
}

void StopHardOnceAsked(int asked) {
    SetEndSignals(SIG_UNBLOCK);
    char byte = 0;
    // Nothing read: the window closed as it should, and nothing writes here any more.
    if (platform::ReadAll(asked, &byte, 1).bytes != 1) {
        ::close(asked);
        return;
    }
    // The pipe stays open: a later end request writes to it too, and a pipe without a reader
    // would end the program with SIGPIPE.
    std::this_thread::sleep_for(kEndDeadline);
    frmMain* window = g_window.load();
    if (window == nullptr) return;  // the program is ending by itself
    std::fprintf(stderr, "zorim: the end of the session has been held up for %lld s; ending now\n",
                 static_cast<long long>(kEndDeadline.count()));
    if (!window->SaveAtExitFromAnotherThread(std::chrono::seconds(1))) {
        std::fprintf(stderr, "zorim: the settings could not be saved in time\n");
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

void AskForTheHardStop() {
    if (g_hardStop[1] < 0) return;
    const char byte = 1;
    platform::WriteAll(g_hardStop[1], &byte, 1);
}

void OnSignal(int signal) {
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    platform::WriteAll(g_signalSockets[0], &byte, 1);
    AskForTheHardStop();
    errno = saved;
}

}  // namespace

SessionEnd::SessionEnd(frmMain& window) : QObject(&window), m_window(window) {
    // Qt's X11 plugin ends the process with exit() when the connection to the X server breaks.
    g_window = &window;
    static const bool savesAtExit = (std::atexit(SaveAtExit) == 0);
    Q_UNUSED(savesAtExit);
    SetEndSignals(SIG_BLOCK);
    if (::pipe2(g_hardStop, O_CLOEXEC) == 0) std::thread(StopHardOnceAsked, g_hardStop[0]).detach();
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalSockets) ==
        0) {
        auto* notifier = new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            while (::read(g_signalSockets[1], bytes, sizeof bytes) > 0) {
            }
            Close();
        });
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
    }

    // The session manager asks before the session ends; the answer is the same close.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] { Close(); });
    // Once the window has closed, every event loop ends, an open message box's included, so
    // that the program ends instead of waiting for a click that will never come.
    connect(&window, &frmMain::Unloaded, this, [] { QCoreApplication::exit(0); });
}

SessionEnd::~SessionEnd() {
    g_window = nullptr;
    // A signal that waited on this thread is handled now, while its handler's sockets are open.
    SetEndSignals(SIG_UNBLOCK);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
    if (g_hardStop[1] >= 0) ::close(std::exchange(g_hardStop[1], -1));
    for (int& socket : g_signalSockets) {
        if (socket >= 0) ::close(socket);
        socket = -1;
    }
}

void SessionEnd::Close() {
    AskForTheHardStop();
    // A close while the desktop is being asked waits for the answer, within the call's deadline;
    // the program ends once the window has closed, not before, so that the settings are written.
    m_window.EndSession();
}

}  // namespace zorim::app

/*
 * Asks the Wayland compositor which globals it offers, over a socket this code connects itself so
 * that the wait can be bounded. WaylandGlobals connects and binds the registry, whose listener
 * adds each announced interface name to a RoundTrip. It then sends a sync, whose callback marks
 * the trip done. FinishRoundTrip pumps events until that callback fires or the deadline passes.
 * Since the compositor answers requests in order, every global is announced before the sync's
 * done.
 */
#include "wayland_registry.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>

namespace zorim::platform {

namespace {

using Clock = std::chrono::steady_clock;

// The compositor's socket, connected; -1 when it cannot be reached.
int ConnectToCompositor(const Environment& environment) {
    std::string path = environment.Get("WAYLAND_DISPLAY");
    if (path.empty()) return -1;
    // A bare name is joined to the runtime folder: "wayland-0" under "/run/user/1000" becomes
    // "/run/user/1000/wayland-0".
    if (path.front() != '/') {
        const std::string runtime = environment.Get("XDG_RUNTIME_DIR");
        if (runtime.empty()) return -1;
        path = runtime + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, which the copy below includes, so a path as
    // long as the field is refused.
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return fd;
    }
    if (fd >= 0) ::close(fd);
    return -1;
}

// Shared by both listeners through their data pointer; globals keeps the order of announcement.
struct RoundTrip {
    std::vector<std::string> globals;
    bool done = false;
};

void OnGlobal(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    static_cast<RoundTrip*>(data)->globals.emplace_back(interface);
}

// Globals removed during the single round trip are not tracked.
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

void OnDone(void* data, wl_callback*, std::uint32_t) {
    static_cast<RoundTrip*>(data)->done = true;
}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};
const wl_callback_listener kDoneListener = {OnDone};

// Reads and handles the compositor's events until the round trip is done. Unlike
// wl_display_roundtrip, it gives up at the deadline: a compositor that hangs must not hang the
// program with it.
bool FinishRoundTrip(wl_display* display, const RoundTrip& trip, Clock::time_point deadline) {
    const int fd = wl_display_get_fd(display);
    while (!trip.done) {
        // prepare_read fails while events are already queued; those are dispatched first and the
        // prepare is retried.
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) return false;
        }
        // EAGAIN only means the socket is full and later flushes send the rest. After a successful
        // prepare, each way out must cancel the read.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        // Recomputed on every pass, so the deadline bounds the whole trip, not each poll; once it
        // is reached, poll is skipped and the 0 counts as a timeout.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{fd, POLLIN, 0};
        const int result = left > 0 ? ::poll(&ready, 1, static_cast<int>(left)) : 0;
        if (result <= 0) {
            wl_display_cancel_read(display);
            // An interrupted poll is retried with whatever time is then left.
            if (result < 0 && errno == EINTR) continue;
            return false;
        }
        // Reading consumes the prepared read; dispatching runs the listeners, which may set done.
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::string>> WaylandGlobals(const Environment& environment,
                                                       std::chrono::milliseconds limit) {
    // Fixed before connecting, so the time spent connecting is taken from limit.
    const auto deadline = Clock::now() + limit;
    const int fd = ConnectToCompositor(environment);
    if (fd < 0) return std::nullopt;
    // The display owns the socket from here on and closes it when it is disconnected.
    wl_display* display = wl_display_connect_to_fd(fd);
    if (display == nullptr) {
        ::close(fd);
        return std::nullopt;
    }
    RoundTrip trip;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &trip);
    wl_callback* done = wl_display_sync(display);
    wl_callback_add_listener(done, &kDoneListener, &trip);
    const bool answered = FinishRoundTrip(display, trip, deadline);
    // Released whatever the outcome, and before the display they belong to.
    wl_callback_destroy(done);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    // A timeout gives nothing, even when some globals were already heard.
    if (!answered) return std::nullopt;
    return trip.globals;
}

}  // namespace zorim::platform

#pragma once

namespace zorim::platform {

// GLib delivers what a library watches (the keyfile settings' watch of its file, a D-Bus
// connection's messages) to the main context that was the thread's default when the watch was
// made. The wallpaper backends are called on a thread of their own that runs no GLib loop, so
// each of their calls holds one of these: it gives the thread a default context of its own, the
// first time, and runs what came for it before and after the call.
class GLibCalls {
public:
    GLibCalls();
    ~GLibCalls();
    GLibCalls(const GLibCalls&) = delete;
    GLibCalls& operator=(const GLibCalls&) = delete;
};

}  // namespace zorim::platform

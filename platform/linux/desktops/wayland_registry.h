#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/environment.h"

namespace zorim::platform {

// The interfaces that the Wayland compositor at $WAYLAND_DISPLAY (a name in $XDG_RUNTIME_DIR, or
// a full path) offers as globals, asked over a connection of our own in one round trip; nothing
// when no compositor answers there within `limit`.
std::optional<std::vector<std::string>> WaylandGlobals(const Environment& environment,
                                                       std::chrono::milliseconds limit);

}  // namespace zorim::platform

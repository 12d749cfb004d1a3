#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/wallpaper.h"

namespace zorim::platform {

// Runs a desktop's own command-line tool to its end: argv[0] is looked up in the environment's
// PATH and given the arguments as they are, through no shell, with `environment` as its whole
// environment and its output discarded. Nothing when it exited with 0; else the reason (it could
// not start, it failed, or it had not ended by the deadline, when it is killed).
std::optional<std::string> RunProgram(const std::vector<std::string>& argv,
                                      const Environment& environment,
                                      std::chrono::milliseconds deadline);

}  // namespace zorim::platform

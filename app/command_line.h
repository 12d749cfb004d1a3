#pragma once

#include <optional>

namespace zorim::app {

// Zorim takes no arguments for its work. It answers --help and --version, and refuses anything
// else, before any window or setting is touched, so both work with no display at all. Gives the
// exit status when the program is to end here, nothing when it goes on to open its window.
std::optional<int> HandleCommandLine(int argc, char* argv[]);

}  // namespace zorim::app

#pragma once

#include <variant>

namespace zorim::app {

// What the program is asked to do once its command line has been read.
enum class Command {
    OpenWindow,  // the usual start, with no arguments
    ChangeNow,   // --change-now: change the wallpaper as "Change now!" does
};

// Zorim is set up in its window, and takes no arguments for that. It answers --help and
// --version, and refuses anything it does not know, before any window or setting is touched, so
// both work with no display at all. Gives the exit status when the program is to end here, else
// what it goes on to do.
std::variant<int, Command> HandleCommandLine(int argc, char* argv[]);

}  // namespace zorim::app

#pragma once

namespace zorim::app {

// "zorim --change-now": the Zorim that runs in this session changes the wallpaper as its
// "Change now!" does. With none running, this process changes it once, with no window and no
// display needed, and writes the settings as a close does. Gives the exit status: 0 when the
// change was made, by the running Zorim or by this process, 1 with the reason on standard error
// when not.
int ChangeNowCommand(int argc, char* argv[]);

}  // namespace zorim::app

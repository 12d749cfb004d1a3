#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/environment.h"
#include "support/desktop_session.h"

namespace zorim::test {

// The bitmap that the copied program's folder of bitmaps holds, green, and its caption.
std::filesystem::path CopiedProgramBitmap(const std::filesystem::path& folder);
inline constexpr char kCopiedProgramCaption[] = "Set by a copy alone";

// The proof each desktop gives of the program as a user who built it may run it: `zorim` copied
// alone into an empty folder of its own, with its caption file zorim.txt beside it, and the
// settings (in the environment's settings folder) pointing at a folder of one bitmap,
// CopiedProgramBitmap(folder). The copy's --change-now in the session sets that bitmap, which
// `expectOnScreen` must then see in green. Where the session has an X display, the copy is then
// started with its window there, which must show the bitmap's caption as its title.
void ExpectTheCopiedProgramChangesTheWallpaper(const platform::Environment& environment,
                                               const std::filesystem::path& folder,
                                               const ScreenCheck& expectOnScreen);

// The titles (_NET_WM_NAME, else WM_NAME) of the windows that process `pid` shows on the X
// display (by their _NET_WM_PID); nothing when the display cannot be reached.
std::optional<std::vector<std::string>> WindowTitlesOf(const std::string& display, pid_t pid);

}  // namespace zorim::test

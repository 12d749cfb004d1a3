#pragma once

#include <string>
#include <vector>

namespace zorim::test {

// Bitmap names that break programs which pass them through a shell, a URI or a line-based file
// without care. Each must reach the desktop and come back byte for byte, and run nothing.
inline const std::vector<std::string> kAwkwardNames = {
    "it's.bmp",
    "say \"cheese\".bmp",
    "$(touch pwned) `touch pwned`.bmp",
    "two  words %20 #1 ?.bmp",
    "line\nbreak.bmp",
    "latin1 \xE9t\xE9 \xFF.bmp",
};

}  // namespace zorim::test

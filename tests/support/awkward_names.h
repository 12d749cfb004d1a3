#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/wallpaper_backend.h"
#include "support/sandbox.h"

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

// Sets every awkward name through `setter` and reads it back through `reader` (the same backend,
// or a fresh one where the path must survive the object), then checks that no name ran anything.
inline void ExpectAwkwardNamesComeBackExactly(platform::WallpaperBackend& setter,
                                              platform::WallpaperBackend& reader,
                                              const std::filesystem::path& folder,
                                              const std::filesystem::path& home) {
    for (const std::string& name : kAwkwardNames) {
        const std::string path = (folder / name).string();
        WriteBitmap(path);
        ASSERT_TRUE(setter.Set(path)) << name;
        EXPECT_EQ(reader.Current(), path);
    }
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(home / "pwned"));
}

}  // namespace zorim::test

#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace zorim::platform {

// PNG copies of the program's bitmaps for desktops whose image loaders no longer read BMP. Each
// copy gets a fresh name, because desktops take a value that did not change for no change at
// all, and remembers the bitmap it was made from, so that the desktop's current wallpaper can be
// given back as the bitmap the program set.
class ConvertedCopies {
public:
    // Copies live in `folder`; `keep` is how many of the newest survive Prune().
    explicit ConvertedCopies(std::string folder, std::size_t keep = 4);

    const std::string& folder() const { return m_folder; }

    // Writes a PNG copy of the bitmap and gives its path; nothing when the bitmap is missing or
    // unreadable, or when the copy could not be written.
    std::optional<std::string> Make(const std::string& bitmap);
    // Removes a copy that the desktop did not take.
    void Discard(const std::string& copy);
    // Removes all but the newest copies.
    void Prune();
    // The bitmap a copy was made from, or `path` itself when it is no copy of ours.
    std::string Original(const std::string& path) const;

private:
    std::string m_folder;
    std::size_t m_keep;
};

}  // namespace zorim::platform

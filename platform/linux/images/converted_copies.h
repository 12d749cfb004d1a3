#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

class QSize;  // kept to a declaration: Qt's keywords clash with GLib's headers

namespace zorim::platform {

// PNG copies of the program's bitmaps for desktops whose image loaders do not read BMP. Each
// copy remembers the bitmap it was made from, so that the desktop's current wallpaper can be
// given back as the bitmap the program set, and so that a bitmap is converted only once: its
// copy serves again while the bitmap's path, size and modification time are unchanged. A bitmap
// that changed gets a copy of a fresh name, which the desktop takes for a change.
class ConvertedCopies {
public:
    // Copies live in `folder`; the `keep` most recently used survive each new copy.
    explicit ConvertedCopies(std::string folder, std::size_t keep = 4);

    const std::string& folder() const { return m_folder; }

    struct Copy {
        std::string path;
        bool fresh = false;  // made by this call, not one made before
    };
    // The size a copy must cover: the largest screen's, or empty where none is known.
    using CoverSize = std::function<QSize()>;
    // The bitmap's copy: the one made before while it still fits, else a new one that is no
    // larger than it must be to cover `cover()` (full size for an empty size). Nothing when the
    // bitmap is missing or unreadable, or when the copy could not be written.
    std::optional<Copy> For(const std::string& bitmap, const CoverSize& cover);
    // Removes a copy that the desktop did not take.
    void Discard(const std::string& copy);
    // The bitmap a copy was made from, or `path` itself when it is no copy of ours.
    std::string Original(const std::string& path) const;

private:
    std::optional<std::string> Reusable(const std::string& bitmap, const std::string& stamp);
    std::optional<std::string> Make(const std::string& bitmap, const std::string& stamp,
                                    const QSize& cover);
    // Removes all but the most recently used copies.
    void Prune();

    struct Known {
        std::string stamp;
        std::string copy;
    };

    std::string m_folder;
    std::size_t m_keep;
    // The copies this object found or made, by bitmap: a bitmap set again needs no search.
    std::map<std::string, Known> m_known;
};

}  // namespace zorim::platform

#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace zorim::platform {

// Fresh names for bitmaps that a desktop reads itself. Desktops that cache a picture by its path
// show a file that changed under the same name as it was, and take a name they already show for
// no change at all; each bitmap is therefore handed over under a name of its own in a folder of
// ours: a hard link where the file system allows one, else a copy. The names are plain ASCII, so
// no quote, blank, line break or non-UTF-8 byte of the bitmap's name ever reaches a desktop's
// parser. Each name remembers the bitmap it stands for, so the desktop's current wallpaper can be
// given back as the bitmap the program set.
class FreshLinks {
public:
    // Names live in `folder`; `keep` is how many of the newest survive Prune().
    explicit FreshLinks(std::string folder, std::size_t keep = 4);

    const std::string& folder() const { return m_folder; }

    // Gives the bitmap a fresh name and returns it; nothing when the bitmap is missing, cannot be
    // read or is no bitmap, or when the name could not be made.
    std::optional<std::string> Make(const std::string& bitmap);
    // Removes a name that the desktop did not take; the bitmap itself stays.
    void Discard(const std::string& link);
    // Removes all but the newest names.
    void Prune();
    // The bitmap a name stands for, or `path` itself when it is no name of ours.
    std::string Original(const std::string& path) const;

private:
    std::string m_folder;
    std::size_t m_keep;
};

// The fresh name of one set, made at once and removed again when the set goes out of scope
// without keeping it: every way a set can fail leaves no name behind. Keep() is for the set that
// the desktop took; it makes room among the names as well.
class PendingLink {
public:
    // Empty (false) when no name could be made: see FreshLinks::Make.
    PendingLink(FreshLinks& links, const std::string& bitmap)
        : m_links(links), m_link(links.Make(bitmap)) {}
    ~PendingLink() {
        if (m_link && !m_kept) m_links.Discard(*m_link);
    }
    PendingLink(const PendingLink&) = delete;
    PendingLink& operator=(const PendingLink&) = delete;

    explicit operator bool() const { return m_link.has_value(); }
    const std::string& operator*() const { return *m_link; }
    const std::string* operator->() const { return &*m_link; }

    // The desktop took the name: it stays, and the oldest names beyond those kept go.
    void Keep() {
        m_kept = true;
        m_links.Prune();
    }

private:
    FreshLinks& m_links;
    std::optional<std::string> m_link;
    bool m_kept = false;
};

}  // namespace zorim::platform

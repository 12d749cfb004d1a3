#pragma once

#include <dirent.h>

#include <string>

namespace zorim::platform {

// A wildcard search over one folder: the pattern's folder part is taken literally, its last part
// matched with * and ? without regard to case (A to Z). Only regular files (or links to them)
// match. The folder is read as the search goes, so listing a huge folder costs no more memory
// than one name.
class DirectorySearch {
public:
    DirectorySearch() = default;
    ~DirectorySearch();
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;

    // Starts a new search and gives the first match, or the empty text. A folder that does not
    // exist matches nothing; one that cannot be read raises error 75.
    std::string First(const std::string& pattern);
    // The next match, or the empty text once all were given.
    std::string Next();

private:
    void Close();

    DIR* m_dir = nullptr;
    std::string m_namePattern;
    // The end every name must have, for a pattern that is "*" and an end ("*.bmp"), the pattern
    // of every search the program makes; empty for any other pattern.
    std::string m_nameEnd;
};

// True when the name matches the wildcard pattern (* and ?), ignoring the case of A to Z.
bool MatchesWildcard(const char* name, const char* pattern);

// The end of a pattern that is "*" followed by an end without wildcards ("*.bmp" gives ".bmp");
// the empty text for any other pattern.
std::string PlainEndOf(const std::string& pattern);

}  // namespace zorim::platform

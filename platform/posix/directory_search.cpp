#include "directory_search.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/text.h"

namespace zorim::platform {

namespace {

// Letter case is folded for A to Z only, whatever the process locale says.
bool EndsWith(const char* name, std::string_view end) {
    const std::size_t length = std::strlen(name);
    return length >= end.size() &&
           EqualIgnoringAsciiCase(std::string_view(name + length - end.size(), end.size()), end);
}

}  // namespace

DirectorySearch::~DirectorySearch() {
    Close();
}

void DirectorySearch::Close() {
    if (m_dir != nullptr) ::closedir(m_dir);
    m_dir = nullptr;
}

std::string DirectorySearch::First(const std::string& pattern) {
    Close();
    const auto slash = pattern.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
    m_namePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    m_nameEnd = PlainEndOf(m_namePattern);

    m_dir = ::opendir(folder.c_str());
    if (m_dir == nullptr) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        Raise(ErrorNumber::PathFileAccess);
    }
    return Next();
}

std::string DirectorySearch::Next() {
    if (m_dir == nullptr) return {};
    while (const dirent* entry = ::readdir(m_dir)) {
        // A folder of tens of thousands of names is read at every change: the pattern is looked
        // at once, in First, not for each name.
        if (m_nameEnd.empty() ? !MatchesWildcard(entry->d_name, m_namePattern.c_str())
                              : !EndsWith(entry->d_name, m_nameEnd)) {
            continue;
        }
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            regular =
                ::fstatat(::dirfd(m_dir), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
        }
        if (regular) return entry->d_name;
    }
    Close();
    return {};
}

std::string PlainEndOf(const std::string& pattern) {
    if (pattern.size() < 2 || pattern[0] != '*') return {};
    if (pattern.find_first_of("*?", 1) != std::string::npos) return {};
    return pattern.substr(1);
}

bool MatchesWildcard(const char* name, const char* pattern) {
    // "*.bmp", the pattern of every search the program makes, is an end to compare, no more.
    if (const std::string end = PlainEndOf(pattern); !end.empty()) return EndsWith(name, end);
    // Iterative matching with one backtrack point for the last star: linear for "*.bmp".
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        const char n = *name;
        const char p = *pattern;
        if (p == '*') {
            star = pattern++;
            resume = name;
        } else if (p != '\0' && (p == '?' || AsciiLower(p) == AsciiLower(n))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

}  // namespace zorim::platform

// The process's environment and the XDG folders it names: what the system and every backend
// read the user's folders from.

#include "environment.h"

#include <algorithm>

extern char** environ;

namespace zorim::platform {

Environment Environment::FromProcess() {
    Environment environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            environment.variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    return environment;
}

std::string Environment::Get(const std::string& name) const {
    const auto it = variables.find(name);
    return it == variables.end() ? std::string() : it->second;
}

std::vector<std::string> Environment::Entries() const {
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
    return entries;
}

namespace {

// One of the user's folders: the variable's path, else the fallback in the home folder.
std::string XdgFolder(const Environment& environment, const char* variable, const char* fallback) {
    const std::string value = environment.Get(variable);
    // The XDG rules ignore a relative path.
    if (!value.empty() && value.front() == '/') return value;
    return environment.Get("HOME") + "/" + fallback;
}

// One of the system's lists of folders: the variable's, else the fallback when it is unset or
// empty. A list of relative folders only is no list at all, not the fallback.
std::vector<std::string> XdgFolders(const Environment& environment, const char* variable,
                                    const char* fallback) {
    const std::string value = environment.Get(variable);
    return AbsoluteFolders(value.empty() ? fallback : value);
}

}  // namespace

std::string ConfigFolder(const Environment& environment) {
    return XdgFolder(environment, "XDG_CONFIG_HOME", ".config");
}

std::string DataFolder(const Environment& environment) {
    return XdgFolder(environment, "XDG_DATA_HOME", ".local/share");
}

std::string CacheFolder(const Environment& environment) {
    return XdgFolder(environment, "XDG_CACHE_HOME", ".cache");
}

std::string WallpaperCacheFolder(const Environment& environment) {
    return CacheFolder(environment) + "/zorim/wallpapers";
}

std::vector<std::string> SystemConfigFolders(const Environment& environment) {
    return XdgFolders(environment, "XDG_CONFIG_DIRS", "/etc/xdg");
}

std::vector<std::string> SystemDataFolders(const Environment& environment) {
    return XdgFolders(environment, "XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> entries;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (end > start) entries.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

std::vector<std::string> AbsoluteFolders(const std::string& list) {
    std::vector<std::string> folders = SplitList(list);
    std::erase_if(folders, [](const std::string& folder) { return folder.front() != '/'; });
    return folders;
}

}  // namespace zorim::platform

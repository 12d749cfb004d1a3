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

std::string XdgFolder(const Environment& environment, const char* variable, const char* fallback) {
    const std::string value = environment.Get(variable);
    // The XDG rules ignore a relative path.
    if (!value.empty() && value.front() == '/') return value;
    return environment.Get("HOME") + "/" + fallback;
}

}  // namespace

std::string ConfigFolder(const Environment& environment) {
    return XdgFolder(environment, "XDG_CONFIG_HOME", ".config");
}

std::string CacheFolder(const Environment& environment) {
    return XdgFolder(environment, "XDG_CACHE_HOME", ".cache");
}

std::string WallpaperCacheFolder(const Environment& environment) {
    return CacheFolder(environment) + "/zorim/wallpapers";
}

std::vector<std::string> SystemConfigFolders(const Environment& environment) {
    const std::string value = environment.Get("XDG_CONFIG_DIRS");
    if (value.empty()) return {"/etc/xdg"};
    return AbsoluteFolders(value);
}

std::vector<std::string> AbsoluteFolders(const std::string& list) {
    std::vector<std::string> folders;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        const std::string folder = list.substr(start, end - start);
        start = end + 1;
        if (!folder.empty() && folder.front() == '/') folders.push_back(folder);
    }
    return folders;
}

}  // namespace zorim::platform

#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/posix/environment.h"

namespace zorim::bench {

// A private home for one benchmark run, with its settings and cache folders, removed at the end:
// no benchmark touches a real user's settings or wallpaper.
class TemporaryHome {
public:
    TemporaryHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zorim-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
        std::filesystem::create_directories(config());
    }
    ~TemporaryHome() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path config() const { return m_path / ".config"; }

    platform::Environment environment() const {
        platform::Environment environment;
        environment.variables["HOME"] = m_path.string();
        environment.variables["XDG_CONFIG_HOME"] = config().string();
        environment.variables["XDG_CACHE_HOME"] = (m_path / ".cache").string();
        return environment;
    }

private:
    std::filesystem::path m_path;
};

}  // namespace zorim::bench

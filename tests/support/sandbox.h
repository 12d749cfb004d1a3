#pragma once

#include <filesystem>
#include <string>

#include "platform/posix/environment.h"

namespace zorim::test {

// A temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The path as text with a trailing separator, as a chosen bitmap folder has it.
    std::string folder() const { return m_path.string() + "/"; }

private:
    std::filesystem::path m_path;
};

// A private home for one test: HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME point into a temporary
// folder, both in `environment` and, while the object lives, in the process environment, so that
// nothing a test does touches a real user's settings or wallpaper. `environment` names no session
// bus that exists: a test that needs one starts its own.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();

    const std::filesystem::path& home() const { return m_dir.path(); }
    std::filesystem::path configFolder() const { return home() / ".config"; }
    std::filesystem::path cacheFolder() const { return home() / ".cache"; }
    std::filesystem::path settingsFile() const { return configFolder() / "Zorim.INI"; }

    platform::Environment environment;

private:
    TempDir m_dir;
    platform::Environment m_saved;
};

// Writes the text to the file, creating its folder.
void WriteFile(const std::filesystem::path& path, const std::string& text);
std::string ReadFile(const std::filesystem::path& path);
// A small valid 2 x 2, 24-bit Windows bitmap.
void WriteBitmap(const std::filesystem::path& path);

}  // namespace zorim::test

#include "sandbox.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zorim::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zorim-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    fs::remove_all(m_path, error);
}

namespace {

const char* const kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};

}  // namespace

Sandbox::Sandbox() {
    const platform::Environment process = platform::Environment::FromProcess();
    environment = process;
    fs::create_directories(configFolder());
    fs::create_directories(cacheFolder());
    environment.variables["HOME"] = home().string();
    environment.variables["XDG_CONFIG_HOME"] = configFolder().string();
    environment.variables["XDG_CACHE_HOME"] = cacheFolder().string();
    // No session bus until the test starts one of its own: what a test starts never reaches the
    // user's desktop, nor a Zorim the user runs there.
    environment.variables["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (home() / "no-bus").string();
    for (const char* name : kVariables) {
        if (process.variables.count(name) != 0) m_saved.variables[name] = process.Get(name);
        ::setenv(name, environment.Get(name).c_str(), 1);
    }
}

Sandbox::~Sandbox() {
    for (const char* name : kVariables) {
        if (m_saved.variables.count(name) != 0) {
            ::setenv(name, m_saved.Get(name).c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
}

void WriteFile(const fs::path& path, const std::string& text) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteBitmap(const fs::path& path) {
    // 14-byte file header, 40-byte info header, two rows of two pixels padded to 8 bytes.
    static const unsigned char kBitmap[] = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                // file header
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,  // info
                                                                       // header
        16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255,
        0, 0, 0,                         // red, green
        255, 0, 0, 255, 255, 255, 0, 0,  // blue, white
    };
    WriteFile(path, std::string(reinterpret_cast<const char*>(kBitmap), sizeof kBitmap));
}

}  // namespace zorim::test

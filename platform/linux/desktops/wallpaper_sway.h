#pragma once

#include <optional>
#include <string>

#include "platform/linux/handover/fresh_links.h"
#include "platform/posix/environment.h"
#include "platform/posix/wallpaper_backend.h"
#include "platform/posix/wallpaper_builtin.h"

namespace zorim::platform {

// The wallpaper of sway: the command "output * bg <file> fill" sent over sway's IPC socket
// ($SWAYSOCK). sway gives no path back, so the last one set is kept in the built-in record; it
// accepts a missing file and shows nothing, so each bitmap is checked first. Bitmaps are handed
// over under a fresh name in the cache folder: a plain name that sway's command parser cannot
// mistake for anything else.
class SwayWallpaper : public WallpaperBackend {
public:
    explicit SwayWallpaper(const Environment& environment);
    ~SwayWallpaper() override;
    SwayWallpaper(const SwayWallpaper&) = delete;
    SwayWallpaper& operator=(const SwayWallpaper&) = delete;

    // How long one command may take before it counts as failed.
    static constexpr int kTimeoutMs = 5000;

    std::string Name() const override { return "sway"; }
    std::string Describe() const override;
    bool Set(const std::string& path) override;
    std::optional<std::string> Current() override;

private:
    // Sends one command and gives sway's reply; nothing on failure, with the reason on standard
    // error.
    std::optional<std::string> RunCommand(const std::string& command);
    std::optional<std::string> Exchange(const std::string& command);
    bool Connect();
    void Disconnect();

    std::string m_socket;
    int m_fd = -1;
    std::string m_problem;
    BuiltinWallpaper m_record;
    FreshLinks m_links;
};

// The text as one argument of a sway command, taken literally by both sway's command parser and
// the word expansion it applies to file names: inside single quotes within double quotes, each
// single quote written as '\''.
std::string SwayQuote(const std::string& text);

// True when sway's reply to a command says that every command in it succeeded.
bool SwayCommandSucceeded(const std::string& reply);

}  // namespace zorim::platform

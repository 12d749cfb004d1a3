#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/environment.h"
#include "support/child_process.h"
#include "support/desktop_session.h"

namespace zorim::test {

// A headless sway of a test's own, on software rendering, with `outputs` outputs of
// kOutputWidth x 240 side by side. sway refuses to run as root: it runs as the unprivileged user
// that scripts/setup.sh test creates, with the session's runtime folder given to that user.
class HeadlessSway {
public:
    static constexpr int kOutputWidth = 320;

    // Why sway cannot be run here (a program missing, the user missing, not root), or the empty
    // text when it can.
    static std::string Unavailable(std::initializer_list<const char*> programs);

    // Points `environment` at the sway to come (SWAYSOCK in the session's runtime folder, no X
    // display) and writes its configuration into `folder`, with `configuration` added.
    HeadlessSway(platform::Environment& environment, DesktopSession& session,
                 const std::filesystem::path& folder, int outputs,
                 const std::string& configuration);

    // Starts sway; nothing when it did not answer on its socket before long.
    ChildProcess* Start();
    // The name of sway's Wayland socket in the runtime folder, or the empty text.
    std::string WaylandDisplay() const;
    // The colour at the centre of each output, left to right, from grim's screenshot of them all.
    std::optional<std::vector<std::uint32_t>> Centres() const;

private:
    platform::Environment& m_environment;
    DesktopSession& m_session;
    std::filesystem::path m_folder;
    int m_outputs;
};

}  // namespace zorim::test

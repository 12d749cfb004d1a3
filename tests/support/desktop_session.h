#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/sandbox.h"

namespace zorim::test {

// A desktop session of a test's own, on top of a Sandbox: a private runtime folder, a session
// bus, and a marker in the environment of everything started in it. D-Bus starts helpers that
// outlive the program that asked for them; at the end every process that carries the marker is
// ended by its PID and reaped.
class DesktopSession {
public:
    // `environment` is the sandbox's; the session adds its runtime folder and marker to it.
    explicit DesktopSession(platform::Environment& environment);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    const std::filesystem::path& runtimeFolder() const { return m_runtime.path(); }

    // Starts a session bus with the environment as it is now and points the environment at it.
    bool StartBus();
    // Starts a program of the session; it is ended first when the session ends.
    ChildProcess& Start(const std::vector<std::string>& argv);
    // Ends a program the session started, by its PID, before the session ends.
    void End(ChildProcess& process);

private:
    void EndMarkedProcesses();

    platform::Environment& m_environment;
    TempDir m_runtime;
    std::string m_marker;
    std::vector<std::unique_ptr<ChildProcess>> m_children;
};

// Runs a program to its end (at most half a minute) and tells whether it exited with 0.
bool RunToEnd(const std::vector<std::string>& argv, const platform::Environment& environment);

// Calls `condition` until it holds or `limit` passed; for states a desktop reaches on its own time
// (a picture shown after a cross-fade), never for timing.
bool Eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(15));

// The 0xRRGGBB colour at the centre of a screenshot taken by `argv` (whose last argument is the
// file it writes, in any format Qt reads); nothing when no screenshot came.
std::optional<std::uint32_t> CentreOfScreenshot(const std::vector<std::string>& argv,
                                                const platform::Environment& environment);

// A 4 x 4, 24-bit Windows bitmap of one colour, given as 0xRRGGBB.
void WriteSolidBitmap(const std::filesystem::path& path, std::uint32_t colour);

}  // namespace zorim::test

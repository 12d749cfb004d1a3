/*
 * Runs a private headless sway for a test and reads back what it shows. The constructor comes
 * first: it rewrites the shared environment to point at the coming sway and writes its
 * configuration. Start then launches sway through setpriv as the test user and waits for its
 * sockets, and Centres screenshots every output with grim and hands the image to
 * MonitorCentresOfImage.
 */
#include "support/headless_sway.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/sandbox.h"

namespace zorim::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUser = "zorim-test";

}  // namespace

std::string HeadlessSway::Unavailable(std::initializer_list<const char*> programs) {
    for (const char* program : programs) {
        // Programs are checked before the user and root, so the first missing program is the
        // reason given.
        if (!ProgramExists(program))
            return std::string(program) + " is not installed (scripts/setup.sh test)";
    }
    if (::getpwnam(kUser) == nullptr)
        return std::string("the user ") + kUser + " is missing (scripts/setup.sh test)";
    if (::getuid() != 0) return std::string("starting sway as ") + kUser + " needs root";
    return "";
}

HeadlessSway::HeadlessSway(platform::Environment& environment, DesktopSession& session,
                           const fs::path& folder, int outputs, const std::string& configuration)
    : m_environment(environment), m_session(session), m_folder(folder), m_outputs(outputs) {
    const passwd* user = ::getpwnam(kUser);
    if (user != nullptr) {
        (void)!::chown(session.runtimeFolder().c_str(), user->pw_uid, user->pw_gid);
    }
    // sway reads its configuration as that user.
    ::chmod(folder.c_str(), 0755);
    auto& variables = environment.variables;
    // With both display variables gone, what the test starts can only reach this sway, through
    // WAYLAND_DISPLAY set later.
    variables.erase("DISPLAY");
    variables.erase("WAYLAND_DISPLAY");
    variables["SWAYSOCK"] = (session.runtimeFolder() / "sway.sock").string();
    variables["WLR_BACKENDS"] = "headless";
    variables["WLR_RENDERER"] = "pixman";
    variables["WLR_LIBINPUT_NO_DEVICES"] = "1";
    variables["WLR_HEADLESS_OUTPUTS"] = std::to_string(outputs);
    // With kOutputWidth 320 this gives "output * resolution 320x240" for every output.
    const std::string size = std::to_string(kOutputWidth) + "x240";
    WriteFile(folder / "config",
              "xwayland disable\noutput * resolution " + size + "\n" + configuration);
}

ChildProcess* HeadlessSway::Start() {
    const std::string socket = m_environment.Get("SWAYSOCK");
    ChildProcess& sway = m_session.Start({"setpriv", std::string("--reuid=") + kUser,
                                          std::string("--regid=") + kUser, "--clear-groups", "--",
                                          "sway", "-c", (m_folder / "config").string()});
    // Waiting for a Wayland display as well as the IPC socket means a client started next can
    // connect.
    if (!Eventually([&] { return fs::exists(socket) && !WaylandDisplay().empty(); })) {
        return nullptr;
    }
    return &sway;
}

std::string HeadlessSway::WaylandDisplay() const {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(m_session.runtimeFolder(), error)) {
        const std::string name = entry.path().filename().string();
        // The lock file beside the socket, such as wayland-1.lock, is skipped; the first other
        // wayland- entry in directory order is taken.
        if (name.rfind("wayland-", 0) == 0 && entry.path().extension() != ".lock") return name;
    }
    return "";
}

std::optional<std::vector<std::uint32_t>> HeadlessSway::Centres() const {
    platform::Environment environment = m_environment;
    environment.variables["WAYLAND_DISPLAY"] = WaylandDisplay();
    const fs::path file = m_folder / "screen.ppm";
    std::error_code error;
    // Removing the old screenshot first keeps a grim that wrote nothing from leaving an earlier
    // image to be read.
    fs::remove(file, error);
    if (!RunToEnd({"grim", "-t", "ppm", file.string()}, environment)) return std::nullopt;
    return MonitorCentresOfImage(file, m_outputs, kOutputWidth);
}

}  // namespace zorim::test

#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/posix/environment.h"
#include "platform/posix/wallpaper_backend.h"
#include "platform/posix/wallpaper_builtin.h"

namespace zorim::platform {

// The wallpaper of a wlroots compositor that has no IPC of its own for it (Hyprland, river,
// labwc, Wayfire, niri...): Zorim starts `swaybg`, which draws the picture on a layer-shell
// surface of the background layer, as a child that outlives Zorim, and ends the swaybg it started
// before once the new one is up. The path, the swaybg's process id and its start time are kept in
// the built-in record: only a process that still matches all of them is ever ended, so a swaybg
// the user started, or another program that has the same process id since, is left alone.
class SwaybgWallpaper : public WallpaperBackend {
public:
    explicit SwaybgWallpaper(const Environment& environment);

    // How long a new swaybg may take to draw its picture before the old one is ended all the
    // same.
    static constexpr int kStartTimeoutMs = 5000;

    std::string Name() const override { return "swaybg"; }
    std::string Describe() const override;
    bool Set(const std::string& path) override;
    std::optional<std::string> Current() override;
    // A swaybg of ours ends with the session: the recorded picture is shown only while it runs.
    bool Shows(const std::string& path) override;

    // One swaybg process, as the kernel identifies it: a process id is reused, a start time
    // (in clock ticks since boot) with it is not.
    struct Process {
        pid_t pid = 0;
        std::string startTime;
    };

private:
    std::optional<Process> Recorded() const;
    std::optional<Process> Start(const std::string& program, const std::string& picture) const;

    Environment m_environment;
    BuiltinWallpaper m_record;
};

// The process when it is still alive (no zombie), has the given start time and is a swaybg.
bool IsSwaybg(const SwaybgWallpaper::Process& process);

// The wallpaper of a Wayland compositor that offers neither an IPC known to Zorim nor the
// layer-shell that swaybg draws on: each change fails with the reason, for no change could be
// seen. The last picture set earlier is read from the built-in record.
class UnknownWaylandWallpaper : public WallpaperBackend {
public:
    // `which` names the compositor and why it cannot be served.
    UnknownWaylandWallpaper(const Environment& environment, std::string which);

    std::string Name() const override { return "Wayland"; }
    std::string Describe() const override;
    bool Set(const std::string& path) override;
    std::optional<std::string> Current() override { return m_record.Current(); }

private:
    std::string m_which;
    BuiltinWallpaper m_record;
};

}  // namespace zorim::platform

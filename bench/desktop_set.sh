#!/usr/bin/env bash
# Setting a bitmap as the wallpaper of KDE Plasma, XFCE and LXQt, each started headless on an
# Xvfb of our own with a private bus and home, as the desktop tests start them: the program's
# backend against a bare D-Bus client making the desktop's own call, in the same run. Prints a
# row for each desktop and fails when the program's median is above 1.2 times the floor's, or
# when a desktop that is installed could not be measured. A desktop that is not installed is
# printed as skipped, with the reason. Usage: bench/desktop_set.sh [Plasma|Xfce|Lxqt...] (all three
# when none is named).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/google_benchmark.sh
source bench/lib/session.sh

build=${ZORIM_BENCH_BUILD:-$PWD/build/bench}
[[ -x $build/bench/desktop_set_bench ]] ||
    { echo "missing $build/bench/desktop_set_bench (cmake --build --preset bench)" >&2; exit 1; }
for tool in Xvfb dbus-daemon gdbus convert python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh bench)" >&2; exit 1; }
done
limit=1.2

# Why a desktop cannot be measured here; nothing when it can.
missing() {
    local program
    for program in "$@"; do
        command -v "$program" >/dev/null || { echo "$program is not installed"; return; }
    done
}

# Usage: ask SERVICE OBJECT METHOD ARGUMENTS...   (a call through gdbus, its reply printed)
ask() {
    gdbus call --session --dest "$1" --object-path "$2" --method "$3" "${@:4}"
}

plasma_has_desktop() {
    ask org.kde.plasmashell /PlasmaShell org.kde.PlasmaShell.evaluateScript \
        'print(desktops().length)' | grep -q "('[1-9]"
}
start_plasma() {
    export QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software LIBGL_ALWAYS_SOFTWARE=1
    start_in_session plasmashell --no-respawn
    wait_until 60 plasma_has_desktop || { echo "$label: could not be measured, plasmashell showed no desktop"; return 1; }
}

xfce_has_backdrop() {
    ask org.xfce.Xfconf /org/xfce/Xfconf org.xfce.Xfconf.GetAllProperties xfce4-desktop \
        /backdrop | grep -q last-image
}
# One workspace and no icons, as the screen tests have it: the icon view starts helpers the
# benchmark does not look at.
start_xfce() {
    local channels=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
    mkdir -p "$channels"
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
        '<channel name="xfce4-desktop" version="1.0"><property name="desktop-icons" type="empty">' \
        '<property name="style" type="int" value="0"/></property></channel>' \
        >"$channels/xfce4-desktop.xml"
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
        '<channel name="xfwm4" version="1.0"><property name="general" type="empty">' \
        '<property name="workspace_count" type="int" value="1"/></property></channel>' \
        >"$channels/xfwm4.xml"
    export NO_AT_BRIDGE=1
    start_in_session xfwm4 --compositor=off
    start_in_session xfdesktop
    wait_until 30 xfce_has_backdrop || { echo "$label: could not be measured, xfdesktop stored no backdrop"; return 1; }
    # It must not be given a new backdrop while it still loads its first one.
    sleep 3
}

lxqt_on_bus() {
    ask org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.GetNameOwner \
        org.pcmanfm.PCManFM
}
start_lxqt() {
    export QT_QPA_PLATFORM=xcb
    start_in_session pcmanfm-qt --desktop --profile=lxqt
    wait_until 30 lxqt_on_bus || { echo "$label: could not be measured, pcmanfm-qt did not come on the bus"; return 1; }
}

# Usage: measure LABEL XDG_CURRENT_DESKTOP BENCHMARK-PREFIX PROGRAM...
# Runs in a subshell of its own: its screen, home, bus and every process in them end with it.
measure() (
    local label=$1 desktop=$2 prefix=$3
    shift 3
    local why
    why=$(missing "$@")
    if [[ -n $why ]]; then
        echo "$label: skipped, $why"
        return 0
    fi
    begin_session
    trap 'end_desktop_session; end_session' EXIT
    start_screen 1280x720
    begin_desktop_session "$desktop"
    "start_${prefix,,}" || return 1
    export ZORIM_BENCH_BITMAP=$work/red.bmp ZORIM_BENCH_OTHER_BITMAP=$work/blue.bmp
    convert -size 1280x720 xc:red -type TrueColor "BMP3:$ZORIM_BENCH_BITMAP"
    convert -size 1280x720 xc:blue -type TrueColor "BMP3:$ZORIM_BENCH_OTHER_BITMAP"
    local report=$work/report.json
    run_benchmarks desktop_set_bench "$report" --benchmark_filter="^${prefix}(Set|Floor)\$" \
        >/dev/null
    echo -n "$label: "
    compare_report "$report" "${prefix}Set" "${prefix}Floor" "$limit"
)

status=0
echo "Setting a 1280x720 bitmap on a running desktop, against a bare D-Bus client making the"
echo "desktop's own call (medians of 10 runs)"
wanted=" ${*:-Plasma Xfce Lxqt} "
[[ $wanted != *" Plasma "* ]] || measure "KDE Plasma" KDE Plasma plasmashell || status=1
[[ $wanted != *" Xfce "* ]] || measure XFCE XFCE Xfce xfdesktop xfwm4 || status=1
[[ $wanted != *" Lxqt "* ]] || measure LXQt LXQt Lxqt pcmanfm-qt || status=1
exit $status

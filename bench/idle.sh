#!/usr/bin/env bash
# The program waiting between ticks against a bare Qt window of the same controls that only waits,
# both in one real X11 session: an Xvfb with the xfwm4 window manager and a private bus, the
# windows drawn through Qt's xcb platform, the wallpaper on the bare X root. For each: how often it
# wakes up over 10 seconds (context switches of all its threads), and its private memory:
# RssAnon (/proc/PID/status) and the private pages of /proc/PID/smaps_rollup (Private_Clean +
# Private_Dirty). The pages of shared libraries are left out: every program of the session maps
# the same Qt, GLib and X libraries, so they cost the machine nothing more for Zorim (VmRSS,
# which counts them, measured the libraries instead of the program).
# Goals: no more wake-ups than the bare window; RssAnon at most 1 MiB above the bare window's
# before a set, at most 8 MiB above it after a "Change now!" of a 3840 x 2160 bitmap.
# For the record, with no goal: the same on GNOME's settings (GSettings' keyfile in the private
# home), against a bare window that also reads the wallpaper through GSettings, and after a set
# that converted the 4K bitmap to a PNG copy at full size.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/session.sh

build=${ZORIM_BENCH_BUILD:-$PWD/build/bench}
for tool in Xvfb xfwm4 xprop dbus-daemon convert python3; do
    command -v "$tool" >/dev/null ||
        { echo "$tool is missing: scripts/setup.sh bench" >&2; exit 1; }
done
begin_session
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    end_desktop_session
    end_session
}
trap cleanup EXIT
mkdir -p "$work/bitmaps"
make_bitmap "$work/bitmaps/wallpaper.bmp"
printf '[Settings]\nBitmapPath=%s/bitmaps/\nChangingInterval=10\nChangeOnLoad=0\nRandomChange=0\n' \
    "$work" >"$XDG_CONFIG_HOME/Zorim.INI"

start_screen 1920x1080
begin_desktop_session ""
start_window_manager
seconds=10

# Starts the program, waits until it says it only waits, and prints its RssAnon and private
# pages in KiB and its wake-ups over the interval.
measure() {
    local out=$work/out.$RANDOM
    "$@" >"$out" 2>/dev/null &
    local pid=$!
    pids+=("$pid")
    for _ in $(seq 600); do
        grep -q ready "$out" 2>/dev/null && break
        sleep 0.1
    done
    grep -q ready "$out" || { echo "$* did not get ready" >&2; return 1; }
    sleep 1
    local before after
    before=$(switches "$pid")
    sleep "$seconds"
    after=$(switches "$pid")
    echo "$(awk '/^RssAnon:/ {print $2}' "/proc/$pid/status")" \
        "$(awk '/^Private_(Clean|Dirty):/ {sum += $2} END {print sum}' "/proc/$pid/smaps_rollup")" \
        "$((after - before))"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}
switches() {
    cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ {sum += $2} END {print sum}'
}

# A first window of the session makes the fonts' cache in the private home and meets the window
# manager for the first time: neither side should pay for that.
"$build/bench/bare_window" >/dev/null 2>&1
read -r bare_anon bare_private bare_wakeups < <(measure "$build/bench/bare_window" --stay)
read -r start_anon start_private start_wakeups < <(measure "$build/bench/idle_zorim")
read -r set_anon set_private set_wakeups < <(measure "$build/bench/idle_zorim" set)
# Zorim sets a GNOME wallpaper only while GNOME Shell runs to show it: a stand-in owns its name.
"$build/bench/bus_name_owner" org.gnome.Shell >"$work/owner" 2>&1 &
session_children+=($!)
wait_until 10 grep -qx ready "$work/owner" ||
    { echo "the stand-in for GNOME Shell did not start: $(cat "$work/owner")" >&2; exit 1; }
export XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=keyfile ZORIM_IMAGE_LOADER_READS_BMP=0
read -r gnome_anon gnome_private _ < <(measure "$build/bench/bare_gnome_window" --stay)
read -r gnome_start_anon gnome_start_private _ < <(measure "$build/bench/idle_zorim")
read -r gnome_set_anon gnome_set_private _ < <(measure "$build/bench/idle_zorim" set)

python3 - "$seconds" "$bare_anon" "$bare_private" "$bare_wakeups" \
    "$start_anon" "$start_private" "$start_wakeups" "$set_anon" "$set_private" "$set_wakeups" \
    "$gnome_anon" "$gnome_private" "$gnome_start_anon" "$gnome_start_private" \
    "$gnome_set_anon" "$gnome_set_private" <<'PY'
import sys
(seconds, bare_anon, bare_private, bare_w, start_anon, start_private, start_w, set_anon,
 set_private, set_w, gnome_anon, gnome_private, gnome_start_anon, gnome_start_private,
 gnome_set_anon, gnome_set_private) = map(int, sys.argv[1:])
mib = lambda kib: kib / 1024
ok = True
print(f"bare Qt window: RssAnon {mib(bare_anon):.1f} MiB, private {mib(bare_private):.1f} MiB, "
      f"{bare_w} wake-ups in {seconds} s")
for name, anon, private, wakeups, limit in (
        ("idle before a set", start_anon, start_private, start_w, 1),
        ("idle after a 4K set of the X root", set_anon, set_private, set_w, 8)):
    more = mib(anon - bare_anon)
    fine = more <= limit and wakeups <= bare_w
    ok = ok and fine
    print(f"{name}: zorim RssAnon {mib(anon):.1f} MiB, {more:+.1f} MiB (at most +{limit}); "
          f"private {mib(private):.1f} MiB, {mib(private - bare_private):+.1f} MiB; "
          f"{wakeups} wake-ups (at most {bare_w}) {'ok' if fine else 'GOAL MISSED'}")
print(f"for the record, no goal, on GNOME's settings: the bare window reading them "
      f"RssAnon {mib(gnome_anon):.1f} MiB, private {mib(gnome_private):.1f} MiB; "
      f"zorim before a set "
      f"{mib(gnome_start_anon):.1f} MiB ({mib(gnome_start_anon - gnome_anon):+.1f}), private "
      f"{mib(gnome_start_private):.1f} MiB ({mib(gnome_start_private - gnome_private):+.1f}); "
      f"after a converting 4K set {mib(gnome_set_anon):.1f} MiB "
      f"({mib(gnome_set_anon - bare_anon):+.1f} against the bare window), private "
      f"{mib(gnome_set_private):.1f} MiB")
sys.exit(0 if ok else 1)
PY

#!/usr/bin/env bash
# Start-up to the window shown (its first frame painted) and closed again, against a bare Qt
# program showing a window of the same twelve controls, both in one real X11 session: an Xvfb with
# the xfwm4 window manager and a private bus, the wallpaper on the bare X root, a settings file
# present (a close that changes nothing). That is the start a user waits for; Qt's offscreen
# platform leaves out the X connection and the window manager, and its figures are printed for
# the record.
# Goal: median time at most 1.1 times the bare program's. A second floor, the same bare program
# linked with every library the one program file links (GIO, gdk-pixbuf, the PNG compressor, X's
# RandR and shared memory, the Wayland client, Qt D-Bus), shows what loading them costs any start;
# the goal is against the plain bare program. The peak resident memory is printed for
# the record only: it counts the pages of the shared libraries, which every program of a session
# maps anyway; the program's own memory is gated by bench/idle.sh, as private memory.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/session.sh

build=${ZORIM_BENCH_BUILD:-$PWD/build/bench}
zorim=$build/bench/startup_zorim
bare=$build/bench/bare_window
linked=$build/bench/bare_linked_window
for tool in Xvfb xfwm4 xprop dbus-daemon hyperfine python3; do
    command -v "$tool" >/dev/null ||
        { echo "$tool is missing: scripts/setup.sh bench" >&2; exit 1; }
done

begin_session
trap 'end_desktop_session; end_session' EXIT
mkdir -p "$HOME/Pictures"
printf '[Settings]\nBitmapPath=%s/Pictures/\nChangingInterval=10\nChangeOnLoad=0\nRandomChange=-1\nLastBitmap=0\n' \
    "$HOME" >"$XDG_CONFIG_HOME/Zorim.INI"

# Prints the median start-up of each in seconds: bare, bare linked, zorim.
medians() {
    hyperfine --style none --warmup 3 --runs 30 --export-json "$work/times.json" \
        -n bare "$bare" -n linked "$linked" -n zorim "$zorim" >/dev/null
    python3 -c '
import json, sys
times = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
print(times["bare"], times["linked"], times["zorim"])' "$work/times.json"
}

# For the record: offscreen, with the built-in desktop.
read -r offscreen_bare _ offscreen_zorim < <(
    QT_QPA_PLATFORM=offscreen XDG_CURRENT_DESKTOP= medians)

start_screen 1920x1080
begin_desktop_session ""
start_window_manager
read -r bare_time linked_time zorim_time < <(medians)
bare_kib=$(peak_kib "$bare")
zorim_kib=$(peak_kib "$zorim")

python3 - "$bare_time" "$linked_time" "$zorim_time" "$offscreen_bare" "$offscreen_zorim" \
    "$bare_kib" "$zorim_kib" <<'PY'
import sys
bare, linked, zorim, offscreen_bare, offscreen_zorim = map(float, sys.argv[1:6])
bare_kib, zorim_kib = map(int, sys.argv[6:8])
ratio = zorim / bare
print(f"start-up median in an X11 session with a window manager: zorim {zorim * 1000:.1f} ms, "
      f"bare Qt {bare * 1000:.1f} ms, ratio {ratio:.2f} (at most 1.1); against the bare window "
      f"linked with the program's libraries, {linked * 1000:.1f} ms: {zorim / linked:.2f}")
print(f"for the record, no goal: offscreen, zorim {offscreen_zorim * 1000:.1f} ms, bare Qt "
      f"{offscreen_bare * 1000:.1f} ms, ratio {offscreen_zorim / offscreen_bare:.2f}; peak resident "
      f"memory (shared libraries included): zorim {zorim_kib} KiB, bare Qt {bare_kib} KiB, ratio "
      f"{zorim_kib / bare_kib:.2f}")
ok = ratio <= 1.1
print("ok" if ok else "GOAL MISSED")
sys.exit(0 if ok else 1)
PY

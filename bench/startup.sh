#!/usr/bin/env bash
# Start-up to the window shown and closed again, offscreen, with the built-in desktop and a
# settings file present (a close that changes nothing), against a bare Qt program showing a window
# of the same twelve controls.
# Goal: median time at most 1.1 times the bare program's. The peak resident memory is printed for
# the record only: it counts the pages of the shared libraries, which every program of a session
# maps anyway; the program's own memory is gated by bench/idle.sh, as private memory.
set -euo pipefail
build=${ZORIM_BENCH_BUILD:-build/bench}
zorim=$build/bench/startup_zorim
bare=$build/bench/bare_window

sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/.config" "$sandbox/Pictures"
printf '[Settings]\nBitmapPath=%s/Pictures/\nChangingInterval=10\nChangeOnLoad=0\nRandomChange=-1\nLastBitmap=0\n' \
    "$sandbox" > "$sandbox/.config/Zorim.INI"
printf '[Desktop]\nWallpaper=\n' > "$sandbox/.config/zorim-desktop.ini"
export HOME=$sandbox XDG_CONFIG_HOME=$sandbox/.config XDG_CACHE_HOME=$sandbox/.cache
export QT_QPA_PLATFORM=offscreen XDG_CURRENT_DESKTOP= XDG_RUNTIME_DIR=$sandbox
unset DISPLAY WAYLAND_DISPLAY

hyperfine --style none --warmup 3 --runs 30 --export-json "$sandbox/times.json" \
    -n bare "$bare" -n zorim "$zorim" >/dev/null

peak_kib() {  # median peak resident set of 9 runs, in KiB
    for _ in $(seq 9); do /usr/bin/time -f %M "$1" 2>&1 >/dev/null | tail -n 1; done | sort -n | sed -n 5p
}
bare_kib=$(peak_kib "$bare")
zorim_kib=$(peak_kib "$zorim")

python3 - "$sandbox/times.json" "$bare_kib" "$zorim_kib" <<'PY'
import json, sys
times = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
bare_kib, zorim_kib = int(sys.argv[2]), int(sys.argv[3])
time_ratio = times["zorim"] / times["bare"]
memory_ratio = zorim_kib / bare_kib
print(f"start-up median: zorim {times['zorim'] * 1000:.1f} ms, bare Qt {times['bare'] * 1000:.1f} ms,"
      f" ratio {time_ratio:.2f} (at most 1.1)")
print(f"for the record, no goal: peak resident memory (shared libraries included): zorim "
      f"{zorim_kib} KiB, bare Qt {bare_kib} KiB, ratio {memory_ratio:.2f}")
ok = time_ratio <= 1.1
print("ok" if ok else "GOAL MISSED")
sys.exit(0 if ok else 1)
PY

#!/usr/bin/env bash
# Zorim32.exe's start-up to its main window shown and painted, under 64-bit Wine, against a bare
# Win32 window of the same eleven controls, alternating in one run: each program reports the
# time from its own process's creation. Goal: median at most 1.1 times the bare window's.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${1:-} != --under-display ]]; then
    cmake --preset windows -DZORIM_BUILD_BENCH=ON >/dev/null
    cmake --build --preset windows -j "$(nproc)" --target startup_zorim_windows bare_window_windows
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --under-display
fi

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
build=$PWD/build/windows
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
[[ -f $WINEPREFIX/system.reg ]] || "$wine" wineboot --init >/dev/null 2>&1
# One server for the whole run, so that no run pays for starting it.
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT

# A settings file and a wallpaper on drive C, which the start-up leaves alone: a start without
# a message box.
windows=$WINEPREFIX/drive_c/windows
printf '[Settings]\r\nChangingInterval=10\r\nChangeOnLoad=0\r\nRandomChange=-1\r\nBitmapPath=C:\\windows\\\r\n' \
    > "$windows/Zorim.INI"
"$wine" reg add 'HKCU\Control Panel\Desktop' /v Wallpaper /d 'C:\windows\zorim-bench.bmp' /f >/dev/null 2>&1

zorim=$build/bench/windows/startup_zorim_windows.exe
bare=$build/bench/windows/bare_window_windows.exe
times=$(mktemp)
trap 'rm -f "$times"; "$wineserver" -k 2>/dev/null || true' EXIT
for run in $(seq 0 22); do
    # Each goes first every other round, so that neither always finds the caches the other warmed.
    order=(bare zorim)
    ((run % 2)) && order=(zorim bare)
    for program in "${order[@]}"; do
        [[ $program == bare ]] && exe=$bare || exe=$zorim
        ms=$("$wine" "$exe" | tr -d '\r')
        # The first three rounds warm the caches and are not counted.
        ((run >= 3)) && echo "$program $ms" >> "$times"
    done
done
rm -f "$windows/Zorim.INI"

python3 - "$times" <<'PY'
import statistics, sys
times = {"bare": [], "zorim": []}
for line in open(sys.argv[1]):
    program, ms = line.split()
    times[program].append(float(ms))
bare, zorim = statistics.median(times["bare"]), statistics.median(times["zorim"])
ratio = zorim / bare
print(f"start-up to the window shown under Wine, median of {len(times['bare'])}: Zorim32 {zorim:.1f} ms,"
      f" bare Win32 window {bare:.1f} ms, ratio {ratio:.2f} (at most 1.1)")
print("ok" if ratio <= 1.1 else "GOAL MISSED")
sys.exit(0 if ratio <= 1.1 else 1)
PY

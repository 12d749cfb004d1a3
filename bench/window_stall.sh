#!/usr/bin/env bash
# The window while a wallpaper is converted: five "Change now!" clicks, each setting another
# 3840 x 2160 bitmap on GNOME (keyfile GSettings, a stand-in for GNOME Shell on a bus of its own)
# with an image loader that reads no BMP and no screen size known, so that each set makes a
# full-size PNG copy. A 10 ms timer in the window notes the longest gap between its events during
# each set.
# Goal: the median of those longest gaps at most 50 ms.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/session.sh

build=${ZORIM_BENCH_BUILD:-$PWD/build/bench}
begin_session
trap 'end_desktop_session; end_session' EXIT
stand_in_for_gnome_shell
mkdir -p "$work/bitmaps"
make_bitmap "$work/bitmaps/0.bmp"
# Each name is a bitmap of its own to the program: each set converts.
for i in 1 2 3 4; do cp "$work/bitmaps/0.bmp" "$work/bitmaps/$i.bmp"; done
printf '[Settings]\nBitmapPath=%s/bitmaps/\nChangingInterval=10\nChangeOnLoad=0\nRandomChange=0\n' \
    "$work" >"$XDG_CONFIG_HOME/Zorim.INI"
export QT_QPA_PLATFORM=offscreen GSETTINGS_BACKEND=keyfile XDG_DATA_DIRS=/usr/share
export XDG_CURRENT_DESKTOP=GNOME ZORIM_IMAGE_LOADER_READS_BMP=0

"$build/bench/window_stall" 5 | tee "$work/stall.txt"
python3 - "$work/stall.txt" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
median = float(re.search(r"median longest gap ([\d.]+) ms", text).group(1))
ok = median <= 50
print(f"event-loop stall during a converting 4K set: median longest gap {median:.1f} ms "
      f"(at most 50) {'ok' if ok else 'TOO LONG'}")
sys.exit(0 if ok else 1)
PY

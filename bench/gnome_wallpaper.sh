#!/usr/bin/env bash
# Setting a 3840 x 2160 bitmap as a GNOME wallpaper (GSettings' keyfile backend, a 1920 x 1080
# Xvfb as the screen, a stand-in for GNOME Shell on a bus of its own), each against its floor in
# the same run:
#   - where the image loader reads BMP, against a GIO client that keeps its settings open and
#     writes picture-uri, as a long-running program does (at most 1.2x);
#   - where it reads none, the first set (a PNG copy made) against ImageMagick's
#     convert -resize 1920x1080 to PNG (at most 0.5x its time and 1.0x its peak memory);
#   - the same bitmap set again, its copy found, against that GIO client (at most 1.3x);
#   - for the record, both sets against a one-shot GIO write of the key.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/google_benchmark.sh
source bench/lib/session.sh

build=${ZORIM_BENCH_BUILD:-$PWD/build/bench}
setter=$build/bench/wallpaper_set
for tool in Xvfb hyperfine convert /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh bench)" >&2; exit 1; }
done

begin_session
trap 'end_desktop_session; end_session' EXIT
start_screen 1920x1080
stand_in_for_gnome_shell
export ZORIM_BENCH_BITMAP=$work/wallpaper.bmp
make_bitmap "$ZORIM_BENCH_BITMAP"
export GSETTINGS_BACKEND=keyfile XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP=GNOME

status=0
report=$work/gnome_set.json
run_benchmarks gnome_set_bench "$report"
echo "3840x2160 bitmap, GNOME set, the loader reads BMP: the bitmap itself"
compare_report "$report" BitmapItself GioClientFloor 1.2 || status=1
echo "3840x2160 bitmap, GNOME set, the loader reads no BMP, set before: its copy again"
compare_report "$report" CopyMadeBefore GioClientFloor 1.3 || status=1
echo "For the record, no goal: the same sets against a one-shot GIO write of the key"
compare_report "$report" BitmapItself GioFloor -
compare_report "$report" CopyMadeBefore GioFloor -

# The first set of a bitmap where a copy must be made: the copies go before every run.
export ZORIM_IMAGE_LOADER_READS_BMP=0
copies=$XDG_CACHE_HOME/zorim
"$setter" gnome "$ZORIM_BENCH_BITMAP" || { echo "the converting set failed" >&2; exit 1; }
hyperfine -N --warmup 1 --runs 10 --style none --export-json "$work/convert.json" \
    --prepare "rm -rf $copies" -n zorim "$setter gnome $ZORIM_BENCH_BITMAP" \
    -n convert "convert $ZORIM_BENCH_BITMAP -resize 1920x1080 $work/out.png" >/dev/null
clear_copies() { rm -rf "$copies"; }
zorim_kib=$(before_run=clear_copies peak_kib "$setter" gnome "$ZORIM_BENCH_BITMAP")
convert_kib=$(peak_kib convert "$ZORIM_BENCH_BITMAP" -resize 1920x1080 "$work/out.png")

python3 - "$work/convert.json" "$zorim_kib" "$convert_kib" <<'PY' || status=1
import json, sys
median = {r["command"]: r["median"] * 1000 for r in json.load(open(sys.argv[1]))["results"]}
zorim_kib, convert_kib = int(sys.argv[2]), int(sys.argv[3])
ratio = median["zorim"] / median["convert"]
memory = zorim_kib / convert_kib
print("3840x2160 bitmap, GNOME set with a PNG copy for a 1920x1080 screen, "
      "against convert -resize 1920x1080")
print(f"time: zorim {median['zorim']:.1f} ms, convert {median['convert']:.1f} ms, "
      f"ratio {ratio:.2f} (at most 0.50) {'ok' if ratio <= 0.5 else 'TOO SLOW'}")
print(f"peak memory: zorim {zorim_kib / 1024:.1f} MiB, convert {convert_kib / 1024:.1f} MiB, "
      f"ratio {memory:.2f} (at most 1.00) {'ok' if memory <= 1.0 else 'TOO MUCH'}")
sys.exit(0 if ratio <= 0.5 and memory <= 1.0 else 1)
PY
exit $status

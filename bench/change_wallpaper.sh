#!/usr/bin/env bash
# One wallpaper change on a folder of 32,760 bitmaps and 1,000 other files, with the built-in
# desktop, against reading the same folder with readdir and comparing the names' ends.
# Goal: median time at most 1.3 times the bare listing's.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/google_benchmark.sh
compare_with_floor change_wallpaper_bench ChangeWallpaper ListFolder 1.3

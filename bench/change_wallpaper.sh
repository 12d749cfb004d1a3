#!/usr/bin/env bash
# One wallpaper change on a folder of 32,760 bitmaps and 1,000 other files, with the built-in
# desktop, against reading the same folder with readdir, comparing the names' ends and replacing a
# small record file atomically (a temporary file renamed over it), as the set must.
# Goal: median time at most 1.1 times that floor's.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/google_benchmark.sh
compare_with_floor change_wallpaper_bench ChangeWallpaper ListFolderAndReplace 1.1

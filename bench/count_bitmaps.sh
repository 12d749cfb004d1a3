#!/usr/bin/env bash
# The folder dialog's count of 10,000 bitmaps against one bare readdir pass over the same folder,
# and opening a folder of 2,000 subfolders in the directory list, reported as a figure.
# Goal: median count at most 1.5 times the bare pass.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/google_benchmark.sh
compare_with_floor count_bitmaps_bench CountHowManyBitmaps ReaddirFloor 1.5

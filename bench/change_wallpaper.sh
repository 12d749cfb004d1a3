#!/usr/bin/env bash
# One wallpaper change on a folder of 32,760 bitmaps and 1,000 other files, with the built-in
# desktop, against reading the same folder with readdir and comparing the names' ends.
# Goal: median time at most 1.3 times the bare listing's. The repetitions of the two are
# interleaved, so that both see the same load of a shared machine.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZORIM_BENCH_BUILD:-build/bench}

report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$build/bench/change_wallpaper_bench" --benchmark_repetitions=10 \
    --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
    --benchmark_out="$report" --benchmark_out_format=json
python3 bench/compare.py "$report" ChangeWallpaper ListFolder 1.3

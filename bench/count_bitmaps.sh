#!/usr/bin/env bash
# The folder dialog's count of 10,000 bitmaps against one bare readdir pass over the same folder,
# and opening a folder of 2,000 subfolders in the directory list, reported as a figure.
# Goal: median count at most 1.5 times the bare pass.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZORIM_BENCH_BUILD:-build/bench}

report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$build/bench/count_bitmaps_bench" --benchmark_repetitions=10 \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$report" --benchmark_out_format=json
python3 bench/compare.py "$report" CountHowManyBitmaps ReaddirFloor 1.5

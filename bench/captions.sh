#!/usr/bin/env bash
# Loading a caption file of 32,760 lines against reading the same file line by line into strings,
# and the lookup of the last row's name, reported as a figure.
# Goal: median loading time at most 1.5 times the bare reading's.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZORIM_BENCH_BUILD:-build/bench}

report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$build/bench/captions_bench" --benchmark_repetitions=10 \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$report" --benchmark_out_format=json
python3 bench/compare.py "$report" LoadCaptions ReadLinesIostream 1.5

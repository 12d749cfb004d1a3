#!/usr/bin/env bash
# Loading a caption file of 32,760 lines against reading the same file line by line into strings,
# and the lookup of the last row's name, reported as a figure.
# Goal: median loading time at most 1.5 times the bare reading's.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/google_benchmark.sh
compare_with_floor captions_bench LoadCaptions ReadLinesIostream 1.5

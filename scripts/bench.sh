#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks optimised and runs each bench/*.sh. Every one
# prints its figures and the ratio to its floor; the script fails when any ratio is missed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)"
# The program itself, optimised, for the benchmarks that start it.
export ZORIM_BENCH_BUILD=$PWD/build/bench

status=0
for bench in bench/*.sh; do
    echo "=== $bench ==="
    bash "$bench" || status=1
done
exit $status

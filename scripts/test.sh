#!/usr/bin/env bash
# Installs what is missing, runs the fuzz targets for a bounded time, builds the Debian package and
# checks it as a user's system gets it, builds Zorim32.exe and runs its tests under Wine, then
# builds and runs every test twice: in the CI build (warnings are errors) and in an
# AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh test

jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Qt's own libraries keep a few allocations for the life of the process.
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0

status=0
# The readers of outside files, fuzzed for half a minute each (longer runs: scripts/fuzz.sh).
echo "=== fuzz targets ==="
scripts/fuzz.sh 30 || status=1
echo "=== Debian package ==="
tests/packaging/check.sh || status=1
echo "=== Zorim32.exe under Wine ==="
scripts/test-windows.sh || status=1

for preset in ci asan; do
    echo "=== $preset build ==="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs" --timeout 300 || status=1
done
exit $status

#!/usr/bin/env bash
# Builds the libFuzzer targets (the `fuzz` preset: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, starting from its corpus in
# fuzz/corpus/<target>/. The corpus is only read; what the run finds new stays in a scratch
# folder. An input that fails is kept as build/fuzz/findings/<target>-crash-...: fix the fault,
# then add the input to the target's corpus, where every later run replays it.
# Usage: scripts/fuzz.sh [seconds per target, default 600] [target...]   (bitmap literals profile
# text)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
targets=("$@")
((${#targets[@]} > 0)) || targets=(bitmap literals profile text)

scripts/setup.sh test
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
findings=build/fuzz/findings
mkdir -p "$findings"

status=0
for target in "${targets[@]}"; do
    scratch=$(mktemp -d)
    log=build/fuzz/$target.log
    echo "=== fuzzing $target for ${seconds}s ==="
    if build/fuzz/fuzz/${target}_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/$target-" -print_final_stats=1 \
        "$scratch" "fuzz/corpus/$target" >"$log" 2>&1; then
        grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
    else
        status=1
        echo "fuzzing $target FAILED; the input is kept in $findings/" >&2
        tail -n 60 "$log" >&2
    fi
    rm -rf "$scratch"
done
exit $status

# Runs one Google Benchmark program with repeated, interleaved runs and compares the median of
# one benchmark with the median of its floor. Sourced by the bench/*.sh runners.
# Usage: compare_with_floor PROGRAM OURS FLOOR MAX_RATIO
compare_with_floor() {
    local program=$1 ours=$2 floor=$3 limit=$4
    local build=${ZORIM_BENCH_BUILD:-build/bench}
    local report
    report=$(mktemp)
    # Interleaving the repetitions of the two lets both see the same load of a shared machine.
    "$build/bench/$program" --benchmark_repetitions=10 \
        --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
        --benchmark_out="$report" --benchmark_out_format=json
    local status=0
    python3 bench/compare.py "$report" "$ours" "$floor" "$limit" || status=$?
    rm -f "$report"
    return $status
}

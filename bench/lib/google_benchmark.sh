# Runs Google Benchmark programs with repeated, interleaved runs and compares the median of one
# benchmark with the median of its floor. Sourced by the bench/*.sh runners.

# Runs every benchmark of PROGRAM, or those the options pick, and writes the JSON report to REPORT.
# Usage: run_benchmarks PROGRAM REPORT [OPTION...]
run_benchmarks() {
    local program=$1 report=$2
    local build=${ZORIM_BENCH_BUILD:-build/bench}
    # Interleaving the repetitions of the benchmarks lets all of them see the same load of a
    # shared machine.
    "$build/bench/$program" --benchmark_repetitions=10 \
        --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
        --benchmark_out="$report" --benchmark_out_format=json "${@:3}"
}

# Compares two benchmarks of a report; fails when OURS is slower than MAX_RATIO times FLOOR.
# Usage: compare_report REPORT OURS FLOOR MAX_RATIO
compare_report() {
    python3 bench/compare.py "$@"
}

# Runs one program and compares one benchmark of it with its floor.
# Usage: compare_with_floor PROGRAM OURS FLOOR MAX_RATIO
compare_with_floor() {
    local program=$1 ours=$2 floor=$3 limit=$4
    local report
    report=$(mktemp)
    run_benchmarks "$program" "$report"
    local status=0
    compare_report "$report" "$ours" "$floor" "$limit" || status=$?
    rm -f "$report"
    return $status
}

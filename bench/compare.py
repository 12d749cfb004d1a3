#!/usr/bin/env python3
"""Compares two benchmarks of one Google Benchmark JSON report by their median real time.

Usage: compare.py REPORT.json OURS FLOOR MAX_RATIO
Prints both medians and the ratio; exits 1 when OURS is slower than MAX_RATIO times FLOOR.
A MAX_RATIO of "-" prints the figures for the record, with no goal.
"""
import json
import sys


def median(report, name):
    for run in report["benchmarks"]:
        if run.get("run_name") == name and run.get("aggregate_name") == "median":
            return run["real_time"], run["time_unit"]
    sys.exit(f"no median for {name} in the report (run with --benchmark_repetitions)")


def main():
    path, ours, floor, limit = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
    with open(path) as f:
        report = json.load(f)
    ours_time, unit = median(report, ours)
    floor_time, floor_unit = median(report, floor)
    assert unit == floor_unit, "both benchmarks must use one time unit"
    ratio = ours_time / floor_time
    if limit == "-":
        print(f"{ours}: {ours_time:.3f} {unit}  floor {floor}: {floor_time:.3f} {unit}  "
              f"ratio {ratio:.2f}")
        return
    limit = float(limit)
    verdict = "ok" if ratio <= limit else "TOO SLOW"
    print(f"{ours}: {ours_time:.3f} {unit}  floor {floor}: {floor_time:.3f} {unit}  "
          f"ratio {ratio:.2f} (at most {limit})  {verdict}")
    sys.exit(0 if ratio <= limit else 1)


if __name__ == "__main__":
    main()

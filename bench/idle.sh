#!/usr/bin/env bash
# The program waiting between ticks (offscreen, GNOME with keyfile GSettings and a stand-in for
# GNOME Shell on a bus of its own) against a bare Qt window of the same controls that only waits:
# how often each wakes up over 10 seconds (context switches of all its threads), and how much
# memory each holds (resident set), once after the start and once after a "Change now!" that
# converted a 3840 x 2160 bitmap at full size.
# Goals: no more wake-ups than the bare window; before a set, at most 2 MiB more memory than the
# bare window that also reads the GNOME wallpaper through GSettings at start, as the program must;
# after a set, at most 8 MiB more than the bare window. For the record, the memory before a set is
# also set against the bare window that reads nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/session.sh

build=${ZORIM_BENCH_BUILD:-$PWD/build/bench}
begin_session
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    end_desktop_session
    end_session
}
trap cleanup EXIT
stand_in_for_gnome_shell
mkdir -p "$work/bitmaps"
make_bitmap "$work/bitmaps/wallpaper.bmp"
printf '[Settings]\nBitmapPath=%s/bitmaps/\nChangingInterval=10\nChangeOnLoad=0\nRandomChange=0\n' \
    "$work" >"$XDG_CONFIG_HOME/Zorim.INI"
export QT_QPA_PLATFORM=offscreen GSETTINGS_BACKEND=keyfile XDG_DATA_DIRS=/usr/share
export XDG_CURRENT_DESKTOP=GNOME ZORIM_IMAGE_LOADER_READS_BMP=0
seconds=10

# Starts the program, waits until it says it only waits, and prints its resident memory in KiB
# and its wake-ups over the interval.
measure() {
    local out=$work/out.$RANDOM
    "$@" >"$out" 2>/dev/null &
    local pid=$!
    pids+=("$pid")
    for _ in $(seq 600); do
        grep -q ready "$out" 2>/dev/null && break
        sleep 0.1
    done
    grep -q ready "$out" || { echo "$* did not get ready" >&2; return 1; }
    sleep 1
    local before after
    before=$(switches "$pid")
    sleep "$seconds"
    after=$(switches "$pid")
    echo "$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status") $((after - before))"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}
switches() {
    cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ {sum += $2} END {print sum}'
}

read -r bare_kib bare_wakeups < <(measure "$build/bench/bare_window" --stay)
read -r gnome_kib _ < <(measure "$build/bench/bare_gnome_window" --stay)
read -r start_kib start_wakeups < <(measure "$build/bench/idle_zorim")
read -r set_kib set_wakeups < <(measure "$build/bench/idle_zorim" set)

python3 - "$seconds" "$bare_kib" "$bare_wakeups" "$start_kib" "$start_wakeups" "$set_kib" \
    "$set_wakeups" "$gnome_kib" <<'PY'
import sys
seconds, bare_kib, bare_w, start_kib, start_w, set_kib, set_w, gnome_kib = map(int, sys.argv[1:])
ok = True
for name, kib, wakeups, floor_name, floor_kib, limit in (
        ("before a set", start_kib, start_w, "bare Qt window reading GSettings", gnome_kib, 2),
        ("after a 4K set", set_kib, set_w, "bare Qt window", bare_kib, 8)):
    more = (kib - floor_kib) / 1024
    fine = more <= limit and wakeups <= bare_w
    ok = ok and fine
    print(f"idle {name}: zorim {kib / 1024:.1f} MiB, {floor_name} {floor_kib / 1024:.1f} MiB, "
          f"{more:+.1f} MiB (at most +{limit}); wake-ups in {seconds} s: zorim {wakeups}, "
          f"bare {bare_w} (at most as many) {'ok' if fine else 'GOAL MISSED'}")
print(f"for the record, no goal: before a set against the bare window that reads nothing "
      f"({bare_kib / 1024:.1f} MiB): {(start_kib - bare_kib) / 1024:+.1f} MiB")
sys.exit(0 if ok else 1)
PY

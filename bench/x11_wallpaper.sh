#!/usr/bin/env bash
# Setting a 3840 x 2160 bitmap as the wallpaper of a bare X session: the program's X11 backend
# against feh --bg-fill, on the same file and the same Xvfb, in the same run. Fails when the
# program's median time is above feh's, or its peak memory above feh's. GNOME's set is measured by
# gnome_wallpaper.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${ZORIM_BENCH_BUILD:-$PWD/build/bench}
setter=$build/bench/wallpaper_set
screen=${ZORIM_BENCH_SCREEN:-1920x1080}
runs=15
for tool in Xvfb feh hyperfine convert /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh bench)" >&2; exit 1; }
done
[[ -x $setter ]] || { echo "missing $setter (cmake --build --preset bench)" >&2; exit 1; }

# A private home and Xvfb: neither setter may touch the user's files or wallpaper.
source bench/lib/session.sh
begin_session
trap end_session EXIT
start_screen "$screen"
unset XDG_CURRENT_DESKTOP

bitmap=$work/wallpaper.bmp
make_bitmap "$bitmap"

"$setter" x11 "$bitmap" || { echo "the X11 set failed" >&2; exit 1; }

hyperfine -N --warmup 2 --runs "$runs" --style none --export-json "$work/x11.json" \
    -n zorim "$setter x11 $bitmap" -n feh "feh --no-fehbg --bg-fill $bitmap" >/dev/null

# Peak resident memory in KiB: the median of several runs of each.
peak() {
    for _ in 1 2 3 4 5; do
        /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1
        cat "$work/rss"
    done | sort -n | sed -n 3p
}
zorim_kib=$(peak "$setter" x11 "$bitmap")
feh_kib=$(peak feh --no-fehbg --bg-fill "$bitmap")

python3 - "$work/x11.json" "$zorim_kib" "$feh_kib" "$screen" <<'PY'
import json, sys
x11 = json.load(open(sys.argv[1]))["results"]
zorim_kib, feh_kib, screen = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
median = {r["command"]: r["median"] * 1000 for r in x11}
ratio = median["zorim"] / median["feh"]
memory = zorim_kib / feh_kib
print(f"3840x2160 bitmap on a {screen} Xvfb")
print(f"X11 set: zorim {median['zorim']:.1f} ms, feh --bg-fill {median['feh']:.1f} ms, "
      f"ratio {ratio:.2f} (at most 1.00) {'ok' if ratio <= 1.0 else 'TOO SLOW'}")
print(f"peak memory: zorim {zorim_kib / 1024:.1f} MiB, feh {feh_kib / 1024:.1f} MiB, "
      f"ratio {memory:.2f} (at most 1.00) {'ok' if memory <= 1.0 else 'TOO MUCH'}")
sys.exit(0 if ratio <= 1.0 and memory <= 1.0 else 1)
PY

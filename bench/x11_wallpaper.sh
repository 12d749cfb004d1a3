#!/usr/bin/env bash
# Setting a 3840 x 2160 bitmap as the wallpaper of a bare X session: the program's X11 backend
# against feh --bg-fill, on the same file and the same Xvfb, in the same run, on one 1920 x 1080
# screen and on two 1280 x 800 monitors side by side. Fails when the program's median time is
# above 0.3 times feh's on either, or its peak memory on the one screen above 0.35 times feh's.
# GNOME's set is measured by gnome_wallpaper.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${ZORIM_BENCH_BUILD:-$PWD/build/bench}
setter=$build/bench/wallpaper_set
screen=${ZORIM_BENCH_SCREEN:-1920x1080}
runs=15
for tool in Xvfb xrandr feh hyperfine convert /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh bench)" >&2; exit 1; }
done
[[ -x $setter ]] || { echo "missing $setter (cmake --build --preset bench)" >&2; exit 1; }

# A private home; an Xvfb of its own for each layout of monitors below.
source bench/lib/session.sh
begin_session
trap end_session EXIT
unset XDG_CURRENT_DESKTOP

bitmap=$work/wallpaper.bmp
make_bitmap "$bitmap"

# Usage: measure NAME   (times both setters on the current display into $work/NAME.json, and
# their peak memory into $work/NAME.kib)
measure() {
    "$setter" x11 "$bitmap" || { echo "the X11 set failed ($1)" >&2; exit 1; }
    hyperfine -N --warmup 2 --runs "$runs" --style none --export-json "$work/$1.json" \
        -n zorim "$setter x11 $bitmap" -n feh "feh --no-fehbg --bg-fill $bitmap" >/dev/null
    echo "$(peak_kib "$setter" x11 "$bitmap") $(peak_kib feh --no-fehbg --bg-fill "$bitmap")" \
        >"$work/$1.kib"
}

# One screen of one monitor.
start_screen "$screen"
measure one
end_screen

# Two 1280 x 800 monitors side by side on one 2560 x 800 screen: each is filled on its own (feh
# fills each Xinerama head, which the server takes from the same monitors).
start_screen 2560x800
xrandr --setmonitor left 1280/338x800/211+0+0 screen >/dev/null
xrandr --setmonitor right 1280/338x800/211+1280+0 none >/dev/null
measure two
end_screen

python3 - "$work" "$screen" <<'PY'
import json, sys
work, screen = sys.argv[1], sys.argv[2]
ok = True

def row(name, what, goal_time, goal_memory=None):
    global ok
    median = {r["command"]: r["median"] * 1000
              for r in json.load(open(f"{work}/{name}.json"))["results"]}
    ratio = median["zorim"] / median["feh"]
    good = ratio <= goal_time
    print(f"{what}: zorim {median['zorim']:.1f} ms, feh --bg-fill {median['feh']:.1f} ms, "
          f"ratio {ratio:.2f} (at most {goal_time:.2f}) {'ok' if good else 'TOO SLOW'}")
    ok = ok and good
    if goal_memory is not None:
        zorim_kib, feh_kib = map(int, open(f"{work}/{name}.kib").read().split())
        memory = zorim_kib / feh_kib
        good = memory <= goal_memory
        print(f"  peak memory: zorim {zorim_kib / 1024:.1f} MiB, feh {feh_kib / 1024:.1f} MiB, "
              f"ratio {memory:.2f} (at most {goal_memory:.2f}) {'ok' if good else 'TOO MUCH'}")
        ok = ok and good

print("3840x2160 bitmap, the X11 set")
row("one", f"one {screen} screen", 0.30, 0.35)
row("two", "two 1280x800 monitors side by side", 0.30)
sys.exit(0 if ok else 1)
PY

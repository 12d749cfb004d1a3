#!/usr/bin/env bash
# Installs what is missing, builds Zorim (optimised, the program alone) and starts it. Without a
# display it starts the program under Xvfb and says how to look at it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh build
cmake --preset release >/dev/null
cmake --build --preset release --target zorim

program=build/release/app/zorim
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    cat >&2 <<MESSAGE
No display found (DISPLAY and WAYLAND_DISPLAY are unset), so Zorim cannot open its window here.
Starting it under a virtual X server instead: xvfb-run -a $program
To see the window, run scripts/screenshot.sh (it writes docs/main-window.png), or start Zorim
from a desktop session with: $program
MESSAGE
    # A session without a desktop has no runtime folder; give the program a private one.
    if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
        XDG_RUNTIME_DIR=$(mktemp -d -t zorim-runtime.XXXXXX)
        export XDG_RUNTIME_DIR
        trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
    fi
    xvfb-run -a "$program"
    exit
fi
exec "$program"

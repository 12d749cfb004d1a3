#!/usr/bin/env bash
# Installs what is missing, builds Zorim and starts it. Without a display it starts the program
# under Xvfb and says how to look at it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh build
cmake --preset dev >/dev/null
cmake --build --preset dev --target zorim

program=build/dev/app/zorim
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    cat >&2 <<MESSAGE
No display found (DISPLAY and WAYLAND_DISPLAY are unset), so Zorim cannot open its window here.
Starting it under a virtual X server instead: xvfb-run -a $program
To see the window, run scripts/screenshot.sh (it writes docs/main-window.png), or start Zorim
from a desktop session with: $program
MESSAGE
    exec xvfb-run -a "$program"
fi
exec "$program"

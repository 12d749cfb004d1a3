#!/usr/bin/env bash
# Starts Zorim on a private X server with a private home and saves a picture of its main window.
# Usage: scripts/screenshot.sh [output.png]   (default: docs/main-window.png)
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-docs/main-window.png}

scripts/setup.sh test >/dev/null
cmake --preset dev >/dev/null
cmake --build --preset dev --target zorim >/dev/null

sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/Pictures"
cat > "$sandbox/run.sh" <<'INNER'
#!/usr/bin/env bash
set -u
program=$1 output=$2
export HOME=$3 XDG_CONFIG_HOME=$3/.config XDG_CACHE_HOME=$3/.cache XDG_CURRENT_DESKTOP=
unset XDG_SESSION_TYPE
# A wallpaper with a caption: the program's copy sits beside its caption file.
mkdir -p "$XDG_CONFIG_HOME" "$HOME/Pictures"
convert -size 320x200 gradient:orange-navy -type TrueColor "BMP3:$HOME/Pictures/Sunset.bmp"
printf '[Desktop]\nWallpaper=%s\n' "$HOME/Pictures/Sunset.bmp" > "$XDG_CONFIG_HOME/zorim-desktop.ini"
printf 'Sunset.bmp\tEvening over the lake\n' > "$HOME/zorim.txt"
cp "$program" "$HOME/zorim"
"$HOME/zorim" &
pid=$!
for _ in $(seq 50); do
    window=$(xwininfo -root -tree 2>/dev/null | grep -m1 'Evening over the lake' | awk '{print $1}')
    [[ -n "$window" ]] && break
    sleep 0.2
done
sleep 1
if [[ -n "$window" ]]; then xwd -silent -id "$window" | convert xwd:- "$output"; fi
kill "$pid"
wait "$pid" 2>/dev/null
[[ -n "$window" ]]
INNER
chmod +x "$sandbox/run.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$sandbox/run.sh" "$PWD/build/dev/app/zorim" "$PWD/$output" "$sandbox"
echo "saved $output"

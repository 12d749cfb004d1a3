#!/usr/bin/env bash
# Starts Zorim on a private X server with a private home and saves a picture of its main window.
# Usage: scripts/screenshot.sh [output.png]   (default: docs/main-window.png in the repository)
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
# A path the caller gives counts from the caller's folder.
output=$(realpath -m "${1:-$repository/docs/main-window.png}")
cd "$repository"

scripts/setup.sh test >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release --target zorim >/dev/null

sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
cat > "$sandbox/run.sh" <<'INNER'
#!/usr/bin/env bash
set -u
program=$1 output=$2 home=$3
# The picture shows the home folder of a user, not a temporary one: where the system lets us,
# a private /home of this process alone holds it.
if mount -t tmpfs zorim-home /home 2>/dev/null; then home=/home/alex; fi
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_CURRENT_DESKTOP=
export XDG_RUNTIME_DIR=$home/.runtime
unset XDG_SESSION_TYPE
pictures=$HOME/Pictures/Wallpapers
mkdir -p "$XDG_CONFIG_HOME" "$pictures" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# A wallpaper with a caption: the program's copy sits beside its caption file. ImageMagick finds
# its coders by upper-casing their names in the caller's locale, which fails under a Turkish one
# ("gradient" is not "GRADİENT"): it runs in the C locale, the program in the caller's.
LC_ALL=C convert -size 320x200 gradient:orange-navy -type TrueColor "BMP3:$pictures/Sunset.bmp"
printf '[Desktop]\nWallpaper=%s\n' "$pictures/Sunset.bmp" > "$XDG_CONFIG_HOME/zorim-desktop.ini"
printf '[Settings]\nBitmapPath=%s/\nChangingInterval=30\n' "$pictures" > "$XDG_CONFIG_HOME/Zorim.INI"
printf 'Sunset.bmp\tEvening over the lake\n' > "$HOME/zorim.txt"
cp "$program" "$HOME/zorim"
"$HOME/zorim" 2>/dev/null &
pid=$!
window=
for _ in $(seq 50); do
    window=$(xwininfo -root -tree 2>/dev/null | grep -m1 'Evening over the lake' | awk '{print $1}')
    [[ -n "$window" ]] && break
    sleep 0.2
done
sleep 1
if [[ -n "$window" ]]; then xwd -silent -id "$window" | LC_ALL=C convert xwd:- "$output"; fi
kill "$pid"
wait "$pid" 2>/dev/null
[[ -n "$window" ]]
INNER
chmod +x "$sandbox/run.sh"
mkdir -p "$(dirname "$output")"
run=(xvfb-run -a -s "-screen 0 1024x768x24" "$sandbox/run.sh" "$PWD/build/release/app/zorim"
     "$output" "$sandbox/home")
# A mount namespace of its own, when the system allows one; the plain sandbox otherwise.
if unshare -Urm true 2>/dev/null; then run=(unshare -Urm "${run[@]}"); fi
"${run[@]}"
echo "saved $output"

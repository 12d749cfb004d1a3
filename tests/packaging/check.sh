#!/usr/bin/env bash
# Builds the Debian packages twice and checks them as a user's system gets them: that the two
# builds give the same bytes, the program's hardening and its debug symbols, the files, the
# metadata (desktop-file-validate, appstreamcli, lintian on the source and binary packages, man),
# the command line, and that the program unpacked with dpkg -x starts on an X server of its own,
# shows its main window and ends.
# Everything runs with a private home; the servers it starts are ended by their PIDs.
set -euo pipefail
cd "$(dirname "$0")/../.."

work=$(mktemp -d)
started=()
cleanup() {
    local pid
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

echo "=== Debian package, built twice ==="
# The second build differs in everything that must not matter: its folder, the umask, the time
# zone and the locale. The first also makes the source package, for lintian.
second_locale=C.UTF-8
locale -a 2>/dev/null | grep -qix 'tr_TR\.utf-\?8' && second_locale=tr_TR.UTF-8
(umask 022 && TZ=UTC LC_ALL=C.UTF-8 scripts/package.sh --source "$work/first") | tail -n 1
mkdir -p "$work/another/depth"
(umask 002 && TMPDIR=$work/another/depth TZ=Pacific/Chatham \
    LC_ALL=$second_locale scripts/package.sh "$work/second") | tail -n 1
deb=$(echo "$work"/first/zorim_*_amd64.deb)
[[ -f "$deb" ]] || { echo "FAIL: scripts/package.sh made no zorim_*_amd64.deb" >&2; exit 1; }
for package in "$deb" "$work"/first/zorim-dbgsym_*_amd64.deb; do
    name=$(basename "$package")
    if cmp "$package" "$work/second/$name"; then
        pass "$name is the same, byte for byte, from both builds"
    else
        fail "$name differs between the builds"
    fi
done

root=$work/root
dpkg -x "$deb" "$root"
program=$root/usr/bin/zorim
desktop_entry=$root/usr/share/applications/zorim.desktop
metainfo=$root/usr/share/metainfo/io.github.zorim.Zorim.metainfo.xml
manual=$root/usr/share/man/man1/zorim.1.gz

# Debian's build flags with hardening=+all link the program -z now; no RUNPATH points the
# loader anywhere but the system's folders.
dynamic=$(readelf -d "$program")
if grep -q 'R\(UN\)\?PATH' <<<"$dynamic"; then fail "the program has $(grep PATH <<<"$dynamic")"; fi
grep -q BIND_NOW <<<"$dynamic" || fail "the program was not linked with Debian's hardening flags"
# The debug symbols are the program's: dbgsym holds them under its build ID.
build_id=$(readelf -n "$program" | sed -n 's/^ *Build ID: *//p')
dpkg -x "$work"/first/zorim-dbgsym_*_amd64.deb "$work/dbgsym"
[[ -n "$build_id" && -f "$work/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" ]] ||
    fail "zorim-dbgsym lacks the debug symbols of build ID '$build_id'"

for file in usr/bin/zorim usr/share/applications/zorim.desktop \
    usr/share/icons/hicolor/{16x16,32x32,48x48,128x128}/apps/zorim.png \
    usr/share/icons/hicolor/scalable/apps/zorim.svg \
    usr/share/metainfo/io.github.zorim.Zorim.metainfo.xml usr/share/man/man1/zorim.1.gz \
    usr/share/doc/zorim/copyright usr/share/doc/zorim/changelog.gz \
    usr/share/doc/zorim/examples/zorim.txt; do
    [[ -f "$root/$file" ]] || fail "the package lacks /$file"
done
for size in 16 32 48 128; do
    [[ "$(identify -format %wx%h "$root/usr/share/icons/hicolor/${size}x${size}/apps/zorim.png")" == \
        "${size}x${size}" ]] || fail "the ${size}x${size} icon has another size"
done
# The program is one file: it opens no library of its own at run time, so that a copy of it works
# wherever it is put, and nothing is installed beside it.
if readelf -W --dyn-syms "$program" | grep -Eq ' UND dlopen(@| |$)'; then
    fail "the program calls dlopen"
fi
[[ ! -e "$root/usr/lib/zorim" ]] || fail "the package installs /usr/lib/zorim"
# The dependencies are what dpkg-shlibdeps found in the program, versions included: the image
# loader and libdeflate too, which the program links like any other library.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libc6 libgdk-pixbuf-2.0-0 libdeflate0; do
    [[ "$depends" == *"$library (>="* ]] ||
        fail "Depends does not come from the program's libraries ($library): $depends"
done
pass "$(basename "$deb"): Depends: $depends"

echo "=== metadata ==="
if output=$(desktop-file-validate "$desktop_entry" 2>&1) && [[ -z "$output" ]]; then
    pass "desktop-file-validate"
else
    fail "desktop-file-validate: $output"
fi
if appstreamcli validate --no-net "$metainfo"; then pass "appstreamcli validate"; else fail "appstreamcli validate"; fi
# The source package, the program's and its debug symbols', at every level of lintian's tags.
if lintian --pedantic --display-info --fail-on error,warning,info,pedantic \
    "$work"/first/zorim_*_amd64.changes; then
    pass "lintian --pedantic on the source and binary packages"
else
    fail "lintian"
fi
manual_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$manual" 2>&1 >"$work/manual.txt") || true
if [[ -n "$manual_warnings" ]]; then fail "man reports: $manual_warnings"; fi
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS FILES DESKTOPS "EXIT STATUS" EXAMPLES; do
    grep -q "^$heading" "$work/manual.txt" || fail "the manual lacks its $heading section"
done
for name in Zorim.INI zorim.txt zorim/wallpapers .config/autostart/ --change-now; do
    grep -qF -- "$name" "$work/manual.txt" || fail "the manual does not name $name"
done
[[ -z "$manual_warnings" ]] && pass "man -l renders the manual"

# One version everywhere: the package, the program, the changelog and the newest release.
version=$(dpkg-deb -f "$deb" Version)
changelog_version=$(zcat "$root/usr/share/doc/zorim/changelog.gz" | sed -n '1s/^zorim (\([^)]*\)).*/\1/p')
release_version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[[ "$changelog_version" == "$version" ]] || fail "changelog.gz says $changelog_version, the package $version"
[[ "$release_version" == "$version" ]] || fail "the metainfo's newest release is $release_version, the package $version"

echo "=== command line ==="
# No display, no bus, and an empty home that must stay empty: --help and --version open no
# window and touch no setting.
home=$work/home
run_without_display() {
    rm -rf "$home" && mkdir -p "$home"
    env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=xcb "$program" "$@" \
        >"$work/stdout" 2>"$work/stderr"
}
check_answers() {
    local status=0
    run_without_display "$@" || status=$?
    if ((status != 0)) || [[ ! -s "$work/stdout" || -s "$work/stderr" ]] ||
        [[ -n "$(find "$home" -mindepth 1 -print -quit)" ]]; then
        fail "zorim $*: status $status, stderr: $(cat "$work/stderr"), home: $(find "$home" -mindepth 1 | head -n 3)"
    fi
}
check_refuses() {
    local status=0
    run_without_display "$@" || status=$?
    if ((status != 2)) || [[ -s "$work/stdout" ]] || (($(wc -l <"$work/stderr") != 1)) ||
        [[ "$(cat "$work/stderr")" != "zorim: "* ]]; then
        fail "zorim ${*@Q}: status $status (expected 2), stderr: $(cat "$work/stderr")"
    fi
}
check_answers -h
check_answers --help
grep -q -- "--version" "$work/stdout" || fail "zorim --help does not list --version"
check_answers -v
check_answers --version
grep -qx "zorim $version" "$work/stdout" || fail "zorim --version printed: $(cat "$work/stdout")"
check_refuses extra
check_refuses --bogus
check_refuses -platform offscreen
check_refuses --
check_refuses --version=2
check_refuses --help extra
check_refuses $'--line\nbreak'
pass "--help and --version answer, other arguments are refused"

echo "=== start under Xvfb ==="
# A private home with a wallpaper and its caption beside the unpacked program: the main window's
# title then shows the caption, which tells that the installed program found its own folder.
home=$work/session
export_home=(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
    XDG_RUNTIME_DIR="$home/runtime")
mkdir -p "$home/.config" "$home/.cache" "$home/runtime" "$home/Pictures"
chmod 700 "$home/runtime"
convert -size 64x48 gradient:orange-navy -type TrueColor "BMP3:$home/Pictures/Sunset.bmp"
printf '[Desktop]\nWallpaper=%s\n' "$home/Pictures/Sunset.bmp" >"$home/.config/zorim-desktop.ini"
printf 'Sunset.bmp\tEvening over the lake\n' >"$root/usr/bin/zorim.txt"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
started+=($!)
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>"$work/bus.log" &
started+=($!)
for _ in $(seq 100); do
    [[ -s "$work/display" && -s "$work/bus" ]] && break
    sleep 0.1
done
display=:$(head -n 1 "$work/display")
bus=$(head -n 1 "$work/bus")

env -i PATH=/usr/bin:/bin "${export_home[@]}" DISPLAY="$display" \
    DBUS_SESSION_BUS_ADDRESS="$bus" "$program" >"$work/program.log" 2>&1 &
program_pid=$!
started+=("$program_pid")
window=""
for _ in $(seq 150); do
    kill -0 "$program_pid" 2>/dev/null || break
    window=$(xwininfo -display "$display" -root -tree 2>/dev/null |
        awk '/"Evening over the lake": \("zorim"/ {print $1; exit}')
    if [[ -n "$window" ]] &&
        xwininfo -display "$display" -id "$window" | grep -q "Map State: IsViewable"; then
        break
    fi
    window=""
    sleep 0.2
done
if [[ -n "$window" ]] && kill -0 "$program_pid" 2>/dev/null; then
    pass "the installed program shows its main window"
    kill -TERM "$program_pid"
    status=0
    for _ in $(seq 50); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$program_pid" 2>/dev/null; then
        fail "the program did not end on SIGTERM"
    else
        wait "$program_pid" || status=$?
        # SIGTERM closes the window as its close box does, which writes the settings.
        if ((status == 0)) && grep -q '^ChangingInterval=60' "$home/.config/Zorim.INI"; then
            pass "it closed on SIGTERM and saved its settings"
        else
            fail "it ended with status $status, settings: $(cat "$home/.config/Zorim.INI" 2>&1)"
        fi
    fi
else
    fail "the installed program showed no main window: $(cat "$work/program.log")"
fi

# A change on the GNOME settings of Unity (a keyfile in the private home here) from the command
# line succeeds. Unity, since GNOME's own change needs GNOME Shell running to show it, and Unity's
# is not looked for.
printf '[Settings]\nBitmapPath=%s/Pictures/\n' "$home" >"$home/.config/Zorim.INI"
status=0
env -i PATH=/usr/bin:/bin "${export_home[@]}" DBUS_SESSION_BUS_ADDRESS="$bus" \
    XDG_CURRENT_DESKTOP=Unity GSETTINGS_BACKEND=keyfile "$program" --change-now \
    >"$work/change.log" 2>&1 || status=$?
if ((status == 0)); then
    pass "the installed program sets a GNOME-family wallpaper"
else
    fail "a Unity change from the command line ended with status $status: $(cat "$work/change.log")"
fi

if ((failures > 0)); then
    echo "$failures package check(s) failed" >&2
    exit 1
fi
echo "all package checks passed"

# A private session for one benchmark run: a temporary folder with its own home, and an Xvfb of
# its own when a screen is wanted. Sourced by the bench/*.sh runners; call end_session on exit.

# Usage: begin_session   (sets $work and points HOME and the XDG folders into it)
begin_session() {
    work=$(mktemp -d)
    xvfb=""
    export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
}

# Usage: start_screen WIDTHxHEIGHT   (exports DISPLAY, a free display of an Xvfb of our own)
start_screen() {
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${1}x24" 3>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do
        [[ $(wc -l <"$work/display") -ge 1 ]] && break
        sleep 0.1
    done
    local number
    number=$(head -n1 "$work/display")
    [[ -n $number ]] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$number"
}

# Usage: make_bitmap PATH   (a 3840 x 2160 photograph-like 24-bit bitmap)
make_bitmap() {
    convert -seed 1 -size 3840x2160 plasma: -type TrueColor "BMP3:$1"
}

# Usage: end_screen   (ends the Xvfb that start_screen started, if any)
end_screen() {
    if [[ -n ${xvfb:-} ]]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
    xvfb=""
}

end_session() {
    end_screen
    rm -rf "$work"
}

# Usage: peak_kib COMMAND...   (the median peak resident memory of five runs, in KiB; a
# $before_run command, if set, runs before each)
peak_kib() {
    for _ in 1 2 3 4 5; do
        if [[ -n ${before_run:-} ]]; then $before_run; fi
        /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1
        cat "$work/rss"
    done | sort -n | sed -n 3p
}

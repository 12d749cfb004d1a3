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

# A desktop's session on the session's screen: a private bus, and a marker in the environment of
# everything started in it, so that the helpers the bus starts, which outlive the programs that
# asked for them, are ended too. Call end_desktop_session when done.
# Usage: begin_desktop_session XDG_CURRENT_DESKTOP   (exports DBUS_SESSION_BUS_ADDRESS)
begin_desktop_session() {
    export XDG_CURRENT_DESKTOP=$1 ZORIM_BENCH_SESSION="$$-$RANDOM"
    session_children=()
    : >"$work/bus"
    start_in_session dbus-daemon --session --nofork --print-address=3 3>"$work/bus"
    for _ in $(seq 100); do
        [[ -s $work/bus ]] && break
        sleep 0.1
    done
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
    [[ -n $DBUS_SESSION_BUS_ADDRESS ]] || { echo "the session bus did not start" >&2; return 1; }
    export DBUS_SESSION_BUS_ADDRESS
}

# Zorim sets a GNOME wallpaper only while GNOME Shell runs to show it: a benchmark of the set on
# GSettings' keyfile backend gets a session bus on which a stand-in owns the shell's name.
# Usage: stand_in_for_gnome_shell   (after begin_session; call end_desktop_session when done)
stand_in_for_gnome_shell() {
    local build=${ZORIM_BENCH_BUILD:-$PWD/build/bench}
    begin_desktop_session GNOME
    "$build/bench/bus_name_owner" org.gnome.Shell >"$work/owner" 2>&1 &
    session_children+=($!)
    wait_until 10 grep -qx ready "$work/owner" ||
        { echo "the stand-in for GNOME Shell did not start: $(cat "$work/owner")" >&2; return 1; }
}

# Usage: start_in_session COMMAND...   (in the background, its output dropped)
start_in_session() {
    "$@" >/dev/null 2>&1 &
    session_children+=($!)
}

# Usage: wait_until SECONDS COMMAND...   (fails when COMMAND did not succeed in time)
wait_until() {
    local limit=$(($1 * 10))
    shift
    for _ in $(seq "$limit"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# Ends, by their PIDs, every process that carries this session's marker.
end_desktop_session() {
    [[ -n ${ZORIM_BENCH_SESSION:-} ]] || return 0
    local entry="ZORIM_BENCH_SESSION=$ZORIM_BENCH_SESSION" pids=() environ pid
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [[ $pid != "$$" && $pid != "$BASHPID" ]] || continue
        if tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "$entry"; then pids+=("$pid"); fi
    done
    if ((${#pids[@]})); then
        kill "${pids[@]}" 2>/dev/null || true
        wait "${session_children[@]}" 2>/dev/null || true
        for _ in $(seq 30); do
            kill -0 "${pids[@]}" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "${pids[@]}" 2>/dev/null || true
    fi
    unset ZORIM_BENCH_SESSION
}

# An X11 session with a window manager and no desktop of its own, as a user of a bare window
# manager has, so that Zorim draws the root window: xfwm4 with one workspace and no compositor,
# on the session's screen and bus, with Qt's windows on its xcb platform.
# Usage: start_window_manager   (after start_screen and begin_desktop_session "")
start_window_manager() {
    local channels=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
    mkdir -p "$channels"
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
        '<channel name="xfwm4" version="1.0"><property name="general" type="empty">' \
        '<property name="workspace_count" type="int" value="1"/></property></channel>' \
        >"$channels/xfwm4.xml"
    export NO_AT_BRIDGE=1 QT_QPA_PLATFORM=xcb XDG_DATA_DIRS=/usr/share
    start_in_session xfwm4 --compositor=off
    wait_until 30 window_manager_running || { echo "xfwm4 did not start" >&2; return 1; }
}
window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

#!/usr/bin/env bash
# Builds Zorim32.exe for 64-bit and 32-bit Windows with mingw-w64 and runs both builds' tests
# under Wine: the 64-bit build in a 64-bit prefix, the 32-bit build in that same prefix (WoW64, as
# 64-bit Windows 10 and 11 run it) and in a 32-bit prefix. Then it checks the release zip: built
# afresh, it must hold the very bytes the tested builds give, and its programs must start from a
# fresh prefix.
# Usage: scripts/test-windows.sh   (scripts/setup.sh windows installs what it needs)
set -euo pipefail
cd "$(dirname "$0")/.."

release=$PWD/build/windows-release

if [[ ${1:-} != --under-display ]]; then
    scripts/setup.sh windows
    for preset in windows windows32; do
        echo "=== $preset build ==="
        cmake --preset "$preset" >/dev/null
        cmake --build --preset "$preset" -j "$(nproc)"
    done
    echo "=== release zip ==="
    rm -rf "$release"
    zip_status=0
    # One zip from a build of its own in a temporary folder, one from the builds just tested:
    # another folder, another time, the tests built alongside, and still the same bytes.
    fresh=$(scripts/package-windows.sh "$release/fresh" | tail -n 1) || zip_status=1
    tested=$(scripts/package-windows.sh --prebuilt "$release/tested" | tail -n 1) || zip_status=1
    if ((zip_status == 0)) && ! cmp "$fresh" "$tested"; then
        echo "test-windows.sh: the release zip differs between two builds of one commit" >&2
        zip_status=1
    fi
fi

# Debian puts no wine64 on the PATH, and `wine` picks the 32-bit loader where wine32 is installed:
# each loader is named here.
wine64=/usr/lib/wine/wine64
wine32=/usr/lib/wine/wine
wineserver=/usr/lib/wine/wineserver
export WINEDEBUG=-all
# No Mono or Gecko download prompt while a prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine keeps Windows file names on disk in the locale's encoding: in the C locale of a bare
# machine a name beyond ASCII, such as the tests' "Łódź.bmp", could not be made at all.
export LC_ALL=C.UTF-8

# Makes the prefix $WINEPREFIX of the architecture $WINEARCH with the loader $1, unless it is
# there already; prefixes are kept between runs, as making one takes a while.
make_prefix() {
    local loader=$1 file
    local wanted=("$WINEPREFIX/drive_c/windows/system32/kernel32.dll")
    # A 64-bit prefix made while wine32 was missing has no 32-bit Windows folder (syswow64):
    # made again, it gets one.
    [[ $WINEARCH == win64 ]] && $wine32_starts &&
        wanted+=("$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll")
    for file in "${wanted[@]}"; do [[ -f $file ]] || break; done
    [[ -f $file ]] && return
    rm -rf "$WINEPREFIX"
    "$loader" wineboot --init >/dev/null 2>&1
    "$wineserver" -w
    for file in "${wanted[@]}"; do
        [[ -f $file ]] || { echo "test-windows.sh: Wine made no $file" >&2; return 1; }
    done
}

# Sets up the test prefix $WINEPREFIX as the tests expect it.
prepare_test_prefix() {
    make_prefix "$1" || return
    # The private X server has no window manager, and Wine waits up to two seconds for one
    # to withdraw each managed window it hides: the windows stay unmanaged here.
    "$1" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    # Wine's own fonts (fonts-wine) in the Windows folder's Fonts, where Windows keeps them: this
    # Wine looks for them in /usr/share/fonts instead of where Debian puts them, and would draw
    # MS Sans Serif in another face.
    cp -u /usr/share/wine/fonts/*.fon /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    # Drive r: stands for a drive without a medium: listed, but it cannot be read. Wine reads
    # its drives when it starts, so it starts afresh after the link is made.
    ln -sfn /nonexistent-zorim-drive "$WINEPREFIX/dosdevices/r:"
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
}

# Runs one build's tests with the loader $1 in the prefix $WINEPREFIX.
run_tests() {
    local loader=$1 build=$2 status=0
    for test in windows_platform_tests windows_app_tests; do
        echo "--- $test ---"
        "$loader" "$build/tests/windows/$test.exe" --gtest_brief=1 || status=1
    done
    "$wineserver" -w
    return $status
}

# Sets up the prefix $WINEPREFIX and runs one build's tests in it with the loader $1.
tests_in_prefix() {
    prepare_test_prefix "$1" && run_tests "$1" "$2"
}

# Unpacks the release zip into a fresh prefix, as a user unpacks it on a Windows of their own,
# and starts both programs from there: the 64-bit tests' program test starts each, reads its
# window and closes it.
check_release() {
    local zip=$1 status=0
    export WINEPREFIX=$release/wineprefix WINEARCH=win64
    rm -rf "$WINEPREFIX"
    make_prefix "$wine64" || return
    local folder=$WINEPREFIX/drive_c/Zorim
    mkdir -p "$folder"
    python3 -m zipfile -e "$zip" "$folder"
    # The root's program is the 32-bit build, x64\'s the 64-bit one: their PE headers' machines.
    local expected entry machine
    for expected in 'Zorim32.exe 014c' 'x64/Zorim32.exe 8664'; do
        read -r entry machine <<<"$expected"
        local header
        header=$(od -An -t u4 -j 60 -N 4 "$folder/$entry")
        if [[ $(od -An -t x2 -j $((header + 4)) -N 2 "$folder/$entry" | tr -d ' ') != "$machine" ]]; then
            echo "test-windows.sh: $entry in the zip is not built for machine $machine" >&2
            status=1
        fi
    done
    local programs=('C:\Zorim\x64\Zorim32.exe')
    $wine32_starts && programs=('C:\Zorim\Zorim32.exe' "${programs[@]}")
    for program in "${programs[@]}"; do
        echo "--- $program ---"
        ZORIM_PROGRAM=$program "$wine64" "$PWD/build/windows/tests/windows/windows_app_tests.exe" \
            --gtest_brief=1 --gtest_filter='ProgramTest.ChangesTheWallpaper*' || status=1
    done
    "$wineserver" -w
    return $status
}

if [[ ${1:-} == --under-display ]]; then
    status=0
    # The 32-bit loader is a program of its own. The 32-bit build is the one most users run, so
    # a missing or broken wine32 fails the run rather than skipping its tests. A machine whose
    # kernel runs no 32-bit programs at all (some virtual machines) cannot be given them by any
    # install: there the 32-bit runs are skipped, and said so.
    wine32_starts=true
    if ! version=$("$wine32" --version 2>&1); then
        wine32_starts=false
        echo "test-windows.sh: the 32-bit Wine loader $wine32 cannot start: $version" >&2
        if [[ -f $wine32 && $version == *"Exec format error"* ]]; then
            echo "  this machine's kernel runs no 32-bit programs: the 32-bit runs are SKIPPED" >&2
        else
            echo "  it needs wine32:i386 (scripts/setup.sh windows)" >&2
            status=1
        fi
    fi
    echo "=== 64-bit tests, 64-bit prefix ==="
    export WINEPREFIX=$PWD/build/windows/wineprefix WINEARCH=win64
    tests_in_prefix "$wine64" "$PWD/build/windows" || status=1
    if $wine32_starts; then
        echo "=== 32-bit tests, 64-bit prefix (WoW64) ==="
        run_tests "$wine32" "$PWD/build/windows32" || status=1
        echo "=== 32-bit tests, 32-bit prefix ==="
        export WINEPREFIX=$PWD/build/windows32/wineprefix WINEARCH=win32
        tests_in_prefix "$wine32" "$PWD/build/windows32" || status=1
    fi
    if [[ -n ${ZORIM_RELEASE_ZIP:-} ]]; then
        echo "=== release zip in a fresh prefix ==="
        check_release "$ZORIM_RELEASE_ZIP" || status=1
    fi
    exit $status
fi

status=$zip_status
# Wine's windows need a display: a private X server on a free display number, ended with the
# run; this script runs itself again under it.
ZORIM_RELEASE_ZIP=${fresh:-} xvfb-run -a -s "-screen 0 1024x768x24" "$0" --under-display || status=1
exit $status

#!/usr/bin/env bash
# Builds Zorim32.exe for 64-bit and 32-bit Windows with mingw-w64 and runs the 64-bit build's
# tests under 64-bit Wine. The 32-bit build is compiled only: running it needs a kernel that
# runs 32-bit programs, which not every machine has.
# Usage: scripts/test-windows.sh   (scripts/setup.sh windows installs what it needs)
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${1:-} != --under-display ]]; then
    scripts/setup.sh windows
    for preset in windows windows32; do
        echo "=== $preset build ==="
        cmake --preset "$preset" >/dev/null
        cmake --build --preset "$preset" -j "$(nproc)"
    done
fi

# Debian puts no wine64 on the PATH, and `wine` picks the 32-bit loader where wine32 is installed.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
build=$PWD/build/windows
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko download prompt while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine keeps Windows file names on disk in the locale's encoding: in the C locale of a bare
# machine a name beyond ASCII, such as the tests' "Łódź.bmp", could not be made at all.
export LC_ALL=C.UTF-8

run_tests() {
    # One prefix for the whole run: making it takes a while, so it is kept between runs too.
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
        "$wine" wineboot --init >/dev/null 2>&1
        # The private X server has no window manager, and Wine waits up to two seconds for one
        # to withdraw each managed window it hides: the windows stay unmanaged here.
        "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    fi
    # Wine's own fonts (fonts-wine) in the Windows folder's Fonts, where Windows keeps them: this
    # Wine looks for them in /usr/share/fonts instead of where Debian puts them, and would draw
    # MS Sans Serif in another face.
    cp -u /usr/share/wine/fonts/*.fon /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    # Drive r: stands for a drive without a medium: listed, but it cannot be read. Wine reads
    # its drives when it starts, so it starts afresh after the link is made.
    ln -sfn /nonexistent-zorim-drive "$WINEPREFIX/dosdevices/r:"
    "$wineserver" -k 2>/dev/null || true
    local status=0
    for test in windows_platform_tests windows_app_tests; do
        echo "=== $test (Wine) ==="
        "$wine" "$build/tests/windows/$test.exe" --gtest_brief=1 || status=1
    done
    "$wineserver" -w
    return $status
}

# Wine's windows need a display: a private X server on a free display number, ended with the
# run; this script runs itself again under it.
if [[ ${1:-} == --under-display ]]; then
    run_tests
    exit
fi
echo "=== 64-bit tests under Wine ==="
xvfb-run -a -s "-screen 0 1024x768x24" "$0" --under-display

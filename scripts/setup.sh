#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Zorim need, when any is missing.
# Usage: scripts/setup.sh [build|package|test|bench|windows]   (each includes build; test and bench
# include package; test includes windows)
set -euo pipefail

build_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libglib2.0-dev libxcb1-dev libxcb-image0-dev libxcb-util-dev
    xvfb xauth fonts-dejavu-core
)
test_packages=(
    libgtest-dev
    dbus dbus-x11 gsettings-desktop-schemas cinnamon-desktop-data mate-desktop-common xfconf
    x11-apps x11-utils imagemagick
    clang libclang-rt-14-dev  # the fuzz targets: clang and its libFuzzer
)
# Building the Debian package and checking it: dpkg-shlibdeps, file (CPack finds the programs
# with it), lintian, the desktop entry's and AppStream's validators, and man.
package_packages=(dpkg-dev file lintian desktop-file-utils appstream man-db)
bench_packages=(libbenchmark-dev feh hyperfine time python3)
# Zorim32.exe: the mingw-w64 cross-compilers, GoogleTest's sources for its tests, and 64-bit
# Wine to run them (about 1.9 GB installed).
windows_packages=(g++-mingw-w64-x86-64 g++-mingw-w64-i686 googletest wine wine64)

wanted=("${build_packages[@]}")
case "${1:-build}" in
    build) ;;
    package) wanted+=("${package_packages[@]}") ;;
    test) wanted+=("${package_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}") ;;
    windows) wanted+=("${windows_packages[@]}") ;;
    bench) wanted+=("${package_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}"
                   "${windows_packages[@]}") ;;
    *) echo "usage: $0 [build|package|test|bench|windows]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]} == 0)); then
    exit 0
fi

install=(apt-get install -y -q --no-install-recommends "${missing[@]}")
if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    # Minimal systems and those with a root password have no sudo: say what root must run.
    cat >&2 <<MESSAGE
Zorim needs Debian packages that are not installed: ${missing[*]}
Installing them needs root, and sudo is not available here. As root (for example after su -), run:
    apt-get update && ${install[*]}
then run this command again.
MESSAGE
    exit 1
fi

echo "Installing missing packages: ${missing[*]}"
"${as_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" "${install[@]}"

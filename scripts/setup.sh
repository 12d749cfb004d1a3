#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Zorim need, when any is missing.
# Usage: scripts/setup.sh [build|test|bench]   (test and bench include build)
set -euo pipefail

build_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libglib2.0-dev libxcb1-dev libxcb-image0-dev libxcb-util-dev libgdk-pixbuf-2.0-dev libdeflate-dev
    xvfb xauth fonts-dejavu-core
)
test_packages=(
    libgtest-dev
    dbus dbus-x11 gsettings-desktop-schemas cinnamon-desktop-data mate-desktop-common xfconf
    x11-apps x11-utils imagemagick
)
bench_packages=(libbenchmark-dev feh hyperfine time python3)

wanted=("${build_packages[@]}")
case "${1:-build}" in
    build) ;;
    test) wanted+=("${test_packages[@]}") ;;
    bench) wanted+=("${test_packages[@]}" "${bench_packages[@]}") ;;
    *) echo "usage: $0 [build|test|bench]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Zorim need, when any is missing.
# Usage: scripts/setup.sh [build|test|bench]   (test and bench include build)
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
    x11-apps x11-utils imagemagick locales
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
# The tests of letter case also run under a Turkish locale, which a fresh system does not have.
turkish_locale=false
if [[ "${1:-build}" != build ]] && ! locale -a 2>/dev/null | grep -qix 'tr_TR\.utf-\?8'; then
    turkish_locale=true
fi
if ((${#missing[@]} == 0)) && ! $turkish_locale; then
    exit 0
fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
if ((${#missing[@]} > 0)); then
    echo "Installing missing packages: ${missing[*]}"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if $turkish_locale; then
    echo "Generating the locale tr_TR.UTF-8"
    # Status 1 means written, with warnings about the locale's source.
    $sudo localedef -i tr_TR -c -f UTF-8 tr_TR.UTF-8 || (($? == 1))
fi

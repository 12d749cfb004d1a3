#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Zorim need, when any is missing.
# Usage: scripts/setup.sh [build|dev|package|desktops|windows|test|bench]   (each includes build;
# test and bench include all the others)
set -euo pipefail

build_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libglib2.0-dev libxcb1-dev libxcb-randr0-dev libxcb-shm0-dev
    libgdk-pixbuf-2.0-dev libdeflate-dev
    libwayland-dev  # asks a Wayland compositor which protocols it offers
    xvfb xauth fonts-dejavu-core
)
# The unit tests (ctest --preset unit): GoogleTest, and the locales the tests of letter case also
# run under; FUSE's library, for the share that stops answering which the desktop tests mount.
dev_packages=(libgtest-dev locales libfuse3-dev)
test_packages=(
    dbus dbus-x11 gsettings-desktop-schemas cinnamon-desktop-data mate-desktop-common xfconf
    x11-apps x11-utils x11-xserver-utils imagemagick
    strace  # makes a bitmap's reads fail for real (EIO)
    clang libclang-rt-dev  # the fuzz targets: clang and its libFuzzer (named alike in 12 and 13)
)
# Real desktops that the wallpaper tests start headless: KDE Plasma's shell (and qdbus for it),
# LXQt's desktop, sway, its screenshot tool and swaybg (the background of the other wlroots
# compositors, which Zorim starts itself), MATE's desktop (caja: 5 MB to download, 26 MB
# installed), XFCE's desktop and window manager (4 MB, 19 MB), LXDE's desktop (pcmanfm: 1 MB,
# 5 MB), GNOME Shell with software OpenGL and dconf (124 MB, 358 MB), Xorg with its dummy video
# driver and xrandr, for desktops that need real RandR outputs or a refresh rate (4 MB, 9 MB),
# Cinnamon's shell and its settings daemon (37 MB, 131 MB), Budgie's window manager (8 MB,
# 29 MB). About 426 MB to download, 1.5 GB installed.
desktops_packages=(plasma-desktop qdbus-qt5 pcmanfm-qt sway grim swaybg caja xfdesktop4 xfwm4
    pcmanfm gnome-shell libgl1-mesa-dri dconf-gsettings-backend xserver-xorg-core
    xserver-xorg-video-dummy x11-xserver-utils cinnamon cinnamon-settings-daemon budgie-core)
# Building the Debian package and checking it: dpkg-buildpackage, build-essential (which it
# checks for), debhelper (with dh_strip_nondeterminism, which compat 13 runs), lintian, the
# desktop entry's and AppStream's validators, and man.
package_packages=(dpkg-dev build-essential debhelper lintian desktop-file-utils appstream man-db)
bench_packages=(libbenchmark-dev feh hyperfine time python3)
# Zorim32.exe: the mingw-w64 cross-compilers, GoogleTest's sources for its tests, 64-bit Wine to
# run them (about 1.9 GB installed), and Wine's own fonts, without which Wine draws the windows'
# MS Sans Serif in some other face; Python's zipfile for the release zip. The 32-bit build runs
# under 32-bit Wine (the i386 architecture; about 170 MB to download) with the X libraries its
# X11 driver loads when they are there, as the 64-bit one finds them on a desktop system.
windows_packages=(g++-mingw-w64-x86-64 g++-mingw-w64-i686 googletest wine wine64 fonts-wine python3
    wine32:i386 libxcomposite1:i386 libxcursor1:i386 libxfixes3:i386 libxi6:i386
    libxinerama1:i386 libxrandr2:i386 libxrender1:i386 libxxf86vm1:i386)

wanted=("${build_packages[@]}")
case "${1:-build}" in
    build) ;;
    dev) wanted+=("${dev_packages[@]}") ;;
    package) wanted+=("${package_packages[@]}") ;;
    desktops) wanted+=("${desktops_packages[@]}") ;;
    windows) wanted+=("${windows_packages[@]}") ;;
    test | bench)
        wanted+=("${dev_packages[@]}" "${package_packages[@]}" "${test_packages[@]}"
            "${desktops_packages[@]}" "${windows_packages[@]}")
        [[ $1 == test ]] || wanted+=("${bench_packages[@]}")
        ;;
    *) echo "usage: $0 [build|dev|package|desktops|windows|test|bench]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

# What only root can do, one command a line.
root_commands=()
# The 32-bit packages (name:i386) come from an architecture that apt knows only once it is added.
if [[ " ${missing[*]} " == *:i386\ * ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    root_commands+=("dpkg --add-architecture i386")
fi
if ((${#missing[@]} > 0)); then
    root_commands+=("apt-get update -q"
        "apt-get install -y -q --no-install-recommends ${missing[*]}")
fi
# The tests of letter case also run under a Turkish locale, which a fresh system does not have.
if [[ "${1:-build}" =~ ^(dev|test|bench)$ ]] &&
    ! locale -a 2>/dev/null | grep -qix 'tr_TR\.utf-\?8'; then
    root_commands+=("localedef -i tr_TR -c -f UTF-8 tr_TR.UTF-8")
fi
# sway refuses to run as root: its test runs it as this unprivileged user, with no home and no
# log-in shell.
test_user=zorim-test
if [[ "${1:-build}" =~ ^(desktops|test|bench)$ ]] && ! getent passwd "$test_user" >/dev/null; then
    root_commands+=("useradd --system --no-create-home --shell /usr/sbin/nologin $test_user")
fi
if ((${#root_commands[@]} == 0)); then
    exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    # Minimal systems and those with a root password have no sudo: say what root must run.
    {
        echo "Zorim's set-up needs root, and sudo is not available here. As root (for example"
        echo "after su -), run:"
        printf '    %s\n' "${root_commands[@]}"
        echo "then run this command again."
    } >&2
    exit 1
fi

((${#missing[@]} == 0)) || echo "Installing missing packages: ${missing[*]}"
for command in "${root_commands[@]}"; do
    read -ra words <<<"$command"
    case "${words[0]}" in
        apt-get) "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "${words[@]}" ;;
        # Status 1 means written, with warnings about the locale's source.
        localedef) "${as_root[@]}" "${words[@]}" || (($? == 1)) ;;
        *) "${as_root[@]}" "${words[@]}" ;;
    esac
done

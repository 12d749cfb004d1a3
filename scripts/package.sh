#!/usr/bin/env bash
# Builds Zorim's Debian package, zorim_<version>_amd64.deb: the optimised program with its menu
# entry, icons, AppStream metadata, manual page and copyright. Its dependencies are the ones
# dpkg-shlibdeps finds in the program.
# Usage: scripts/package.sh [output folder]   (default: the repository's folder)
# The last line printed is the package's path.
set -euo pipefail
output=$(realpath -m -- "${1:-$(dirname "$0")/..}")
cd "$(dirname "$0")/.."

scripts/setup.sh package
cmake --preset release >/dev/null
cmake --build --preset release -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# A fresh staging folder, so that a package of an older version is never taken for this one.
staging=$PWD/build/release/deb
rm -rf "$staging"
(cd build/release && cpack -G DEB -B "$staging" >/dev/null)
packages=("$staging"/zorim_*.deb)
if ((${#packages[@]} != 1)) || [[ ! -f "${packages[0]}" ]]; then
    echo "package.sh: expected one zorim_*.deb in $staging" >&2
    exit 1
fi
mkdir -p "$output"
mv -f "${packages[0]}" "$output/"
echo "$output/$(basename "${packages[0]}")"

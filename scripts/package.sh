#!/usr/bin/env bash
# Builds Zorim's Debian packages from debian/ with dpkg-buildpackage and Debian's own build flags:
# zorim_<version>_amd64.deb (the program with its menu entry, icons, AppStream metadata, manual
# page, copyright and an example caption file) and zorim-dbgsym_<version>_amd64.deb (its debug
# symbols). One commit gives the same bytes whatever the folder, umask, time zone and locale: the
# build's time is the last commit's (SOURCE_DATE_EPOCH, unless it is set already).
# The build runs in a copy of the files git knows (and new ones it does not ignore), in a
# temporary folder, so that the repository's folder gets no build files.
# Usage: scripts/package.sh [--source] [output folder]   (default: the repository's folder)
#   --source  also the source package (.dsc and .tar.xz), and the .buildinfo and .changes that
#             list them all (for lintian)
# The last line printed is the path of zorim_<version>_amd64.deb.
set -euo pipefail
with_source=false
if [[ "${1:-}" == --source ]]; then
    with_source=true
    shift
fi
output=$(realpath -m -- "${1:-$(dirname "$0")/..}")
cd "$(dirname "$0")/.."

scripts/setup.sh package
if [[ -z "${SOURCE_DATE_EPOCH:-}" ]] && git rev-parse --git-dir >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
fi

# dpkg-buildflags maps the build folder out of the program (-ffile-prefix-map) only where its path
# holds none but these characters: a temporary folder elsewhere, say with a space, goes to /tmp.
build_root=$(mktemp -d)
if [[ ! "$build_root" =~ ^[-+:.0-9a-zA-Z~/_]+$ ]]; then
    rmdir "$build_root"
    build_root=$(mktemp -d -p /tmp)
fi
trap 'rm -rf "$build_root"' EXIT
source_tree=$build_root/zorim
mkdir "$source_tree"
if git rev-parse --git-dir >/dev/null 2>&1; then
    # Files deleted in the work tree but not yet in git are left out.
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [[ -e "$file" ]] && printf '%s\0' "$file"; done |
        tar -c --null --files-from=- | tar -x -C "$source_tree"
else
    tar -c --exclude=./build . | tar -x -C "$source_tree"
fi

DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export DEB_BUILD_OPTIONS
build_kind=-b
$with_source && build_kind=-F
(cd "$source_tree" && dpkg-buildpackage -us -uc "$build_kind") >"$build_root/build.log" 2>&1 || {
    tail -n 40 "$build_root/build.log" >&2
    echo "package.sh: dpkg-buildpackage failed" >&2
    exit 1
}

results=("$build_root"/zorim_*.deb "$build_root"/zorim-dbgsym_*.deb)
$with_source && results+=("$build_root"/zorim_*.dsc "$build_root"/zorim_*.tar.* "$build_root"/zorim_*.buildinfo
    "$build_root"/zorim_*.changes)
mkdir -p "$output"
for file in "${results[@]}"; do
    [[ -f "$file" ]] || { echo "package.sh: dpkg-buildpackage made no $(basename "$file")" >&2; exit 1; }
    mv -f "$file" "$output/"
done
echo "$output/$(basename "${results[0]}")"

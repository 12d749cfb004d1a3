#!/usr/bin/env bash
# Makes the zip a Windows user downloads, zorim-<version>-windows.zip: the 32-bit Zorim32.exe at
# its root (the build that every Windows runs, 32-bit and 64-bit alike), the 64-bit build in x64\,
# and README.txt and LICENSE.txt with Windows line ends.
# One commit gives the same bytes whatever the folder, time, time zone, umask and locale: the
# programs carry no link time, and the zip's entries come in a fixed order, each with fixed
# attributes and the last commit's time (SOURCE_DATE_EPOCH, unless it is set already).
# The programs are built in a copy of the files git knows (and new ones it does not ignore), in a
# temporary folder, so that the repository's folder gets no build files.
# Usage: scripts/package-windows.sh [--prebuilt] [output folder]   (default: the repository's folder)
#   --prebuilt  packs the programs that the windows32 and windows presets have built
#               (build/windows32, build/windows) instead of building them afresh
# The last line printed is the path of the zip.
set -euo pipefail
prebuilt=false
if [[ "${1:-}" == --prebuilt ]]; then
    prebuilt=true
    shift
fi
output=$(realpath -m -- "${1:-$(dirname "$0")/..}")
cd "$(dirname "$0")/.."

scripts/setup.sh windows
if [[ -z "${SOURCE_DATE_EPOCH:-}" ]] && git rev-parse --git-dir >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
fi
[[ -n "${SOURCE_DATE_EPOCH:-}" ]] || {
    echo "package-windows.sh: no git history here: set SOURCE_DATE_EPOCH to the release's time" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if $prebuilt; then
    tree=$PWD
else
    tree=$work/zorim
    mkdir "$tree"
    if git rev-parse --git-dir >/dev/null 2>&1; then
        # Files deleted in the work tree but not yet in git are left out.
        git ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' file; do [[ -e "$file" ]] && printf '%s\0' "$file"; done |
            tar -c --null --files-from=- | tar -x -C "$tree"
    else
        tar -c --exclude=./build . | tar -x -C "$tree"
    fi
    for preset in windows32 windows; do
        (cd "$tree" &&
            cmake --preset "$preset" -DZORIM_BUILD_TESTS=OFF &&
            cmake --build --preset "$preset" --target Zorim32 -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}") \
            >"$work/build-$preset.log" 2>&1 || {
            tail -n 40 "$work/build-$preset.log" >&2
            echo "package-windows.sh: the $preset build failed" >&2
            exit 1
        }
    done
fi

for arch in windows32 windows; do
    program=$tree/build/$arch/app/windows/Zorim32.exe
    [[ -f "$program" ]] || { echo "package-windows.sh: $program is missing" >&2; exit 1; }
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$tree/build/windows32/CMakeCache.txt")
[[ -n "$version" ]] || { echo "package-windows.sh: no version in $tree/build/windows32" >&2; exit 1; }
staged=$work/staged
mkdir -p "$staged/x64"
cp "$tree/build/windows32/app/windows/Zorim32.exe" "$staged/Zorim32.exe"
cp "$tree/build/windows/app/windows/Zorim32.exe" "$staged/x64/Zorim32.exe"
# Notepad before Windows 10 1809 shows a file with bare LF line ends as one line.
sed 's/$/\r/' app/windows/README.txt >"$staged/README.txt"
sed 's/$/\r/' LICENSE >"$staged/LICENSE.txt"

mkdir -p "$output"
zip=$output/zorim-$version-windows.zip
python3 - "$staged" "$zip.part" <<'EOF'
import os, sys, time, zipfile

staged, target = sys.argv[1], sys.argv[2]
# The zip's times are local times without a zone: the last commit's, read in UTC. A zip holds no
# time before 1980.
stamp = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]
entries = ["Zorim32.exe", "README.txt", "LICENSE.txt", "x64/", "x64/Zorim32.exe"]
with zipfile.ZipFile(target, "w") as archive:
    for name in entries:
        info = zipfile.ZipInfo(name, date_time=stamp)
        # Made on MS-DOS, the system Windows' own zip folders write: no Unix modes, no owner.
        info.create_system = 0
        if name.endswith("/"):
            info.external_attr = 0x10  # a folder
            archive.writestr(info, b"")
            continue
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(os.path.join(staged, name), "rb") as file:
            archive.writestr(info, file.read(), compresslevel=9)
EOF
mv -f "$zip.part" "$zip"
echo "$zip"

#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are installed.
#   scripts/setup.sh play   what building and playing needs
#   scripts/setup.sh test   that, and what the tests need (a virtual display and key tool)
#   scripts/setup.sh bench  that, and what the benchmarks compare against
#   scripts/setup.sh web    what building and serving the web version needs
#   scripts/setup.sh package  what building the Debian package needs
set -euo pipefail

purpose="${1:-play}"
packages=(cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev zlib1g-dev console-data)
# zat import decodes with FFmpeg's libraries, quantizes with libimagequant and keeps its
# frames compressed with zstd.
packages+=(libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libimagequant-dev libzstd-dev)
# The installed game's checks: its launcher, metainfo and file type, and its package.
desktop=(desktop-file-utils appstream lintian shared-mime-info xdg-utils dpkg-dev file)
# The web version: emscripten, Node to serve it, and for its test Chromium and npm.
web=(emscripten)
command -v node >/dev/null 2>&1 || web+=(nodejs)
browser=(chromium)
# Node from elsewhere (nodesource) brings its own npm, which Debian's npm package conflicts with.
command -v npm >/dev/null 2>&1 || browser+=(npm)
case "$purpose" in
    play) ;;
    test) packages+=(libgtest-dev xvfb xdotool imagemagick ffmpeg "${desktop[@]}" "${web[@]}" "${browser[@]}") ;;
    bench) packages+=(libgtest-dev libbenchmark-dev libsdl2-image-dev libxdamage-dev ffmpeg time "${web[@]}" "${browser[@]}") ;;
    fuzz) packages+=(libgtest-dev clang libclang-rt-14-dev) ;;
    # The page's GIF decoder comes from npm.
    web) packages+=("${web[@]}"); command -v npm >/dev/null 2>&1 || packages+=(npm) ;;
    package) packages+=(dpkg-dev file) ;;
    *) echo "usage: $0 play|test|bench|fuzz|web|package" >&2; exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "setup: not a Debian system; make sure these are installed: ${packages[*]}" >&2
    exit 0
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
else
    echo "setup: these packages are missing: ${missing[*]}" >&2
    echo "Install them with:" >&2
    echo "    sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi

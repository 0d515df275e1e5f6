#!/usr/bin/env bash
# Builds the Debian package of the game: scripts/package.sh [BUILD_DIR]
# (default build/package); the .deb is written there and its name printed. The programs go
# to /usr/games, where Debian keeps games; they find their data in /usr/share/zatpuzzle.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/package}"
"$here/scripts/setup.sh" package
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAT_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls -t "$build"/zatpuzzle_*.deb | head -n 1)"
echo "$deb"

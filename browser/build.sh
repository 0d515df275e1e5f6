#!/usr/bin/env bash
# Builds the web version into build/web (the site folder is build/web/site).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build/web"

# Debian's emscripten finds its JavaScript helpers among Debian's node modules.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
# The page's import: its GIF decoder and its demuxer from npm, pinned in the lockfile; installed
# again only when the lockfile changed.
npm_dir="$here/browser/import/npm"
if ! cmp -s "$npm_dir/package-lock.json" "$npm_dir/node_modules/.zat-lock" 2>/dev/null; then
    command -v npm >/dev/null 2>&1 || { echo "build.sh: npm is missing: sudo apt-get install -y npm" >&2; exit 1; }
    (cd "$npm_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
    cp "$npm_dir/package-lock.json" "$npm_dir/node_modules/.zat-lock"
fi
if [ ! -f "$build/build.ninja" ]; then
    # emcmake's own emulator setting carries a flag current Node rejects.
    emcmake cmake -S "$here" -B "$build" -G Ninja -DZAT_WEB=ON -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" >/dev/null
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}"

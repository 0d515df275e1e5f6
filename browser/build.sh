#!/usr/bin/env bash
# Builds the web version into build/web (the site folder is build/web/site).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build/web"

# Debian's emscripten finds its JavaScript helpers among Debian's node modules.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
if [ ! -f "$build/build.ninja" ]; then
    # emcmake's own emulator setting carries a flag current Node rejects.
    emcmake cmake -S "$here" -B "$build" -G Ninja -DZAT_WEB=ON -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" >/dev/null
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}"

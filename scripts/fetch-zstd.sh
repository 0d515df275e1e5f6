#!/usr/bin/env bash
# Fetches zstd's C library sources for the web build from Debian's source package (see
# debian-source.sh). The page's import worker keeps the frames it holds for the palette
# compressed with it, as zat import does.
#   scripts/fetch-zstd.sh DIR   leaves the library's sources in DIR/lib, its licence in
#                               DIR/LICENSE
set -euo pipefail
dest="${1:?usage: $0 DIR}"
mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"
[ -f "$dest/lib/zstd.h" ] && [ -f "$dest/LICENSE" ] && exit 0
fail() { echo "fetch-zstd: $*" >&2; exit 1; }
. "$(dirname "$0")/debian-source.sh"
tarball="$(debian_source_tarball fetch-zstd libzstd "$dest")"

# The original tarball, unpacked without dpkg-source (which the build machine need not have).
rm -rf "$dest/unpack" && mkdir -p "$dest/unpack"
tar -xf "$tarball" -C "$dest/unpack" || fail "could not unpack $tarball"
header="$(find "$dest/unpack" -path '*/lib/zstd.h' | head -n1)"
[ -n "$header" ] || fail "no lib/zstd.h in $tarball"
top="$(dirname "$(dirname "$header")")"
[ -f "$top/LICENSE" ] || fail "no LICENSE in $tarball"
rm -rf "$dest/lib"
mv "$top/lib" "$dest/lib"
mv "$top/LICENSE" "$dest/LICENSE"
rm -rf "$dest/unpack"
echo "fetch-zstd: sources in $dest/lib"

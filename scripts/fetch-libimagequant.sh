#!/usr/bin/env bash
# Fetches the quantizer's C sources for the web build from Debian's source package (see
# debian-source.sh).
#   scripts/fetch-libimagequant.sh DIR   leaves the sources in DIR/src
set -euo pipefail
dest="${1:?usage: $0 DIR}"
mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"
[ -f "$dest/src/libimagequant.h" ] && exit 0

. "$(dirname "$0")/debian-source.sh"
tarball="$(debian_source_tarball fetch-libimagequant libimagequant "$dest")"

# The original tarball, unpacked without dpkg-source (which the build machine need not have).
rm -rf "$dest/unpack" && mkdir -p "$dest/unpack"
tar -xf "$tarball" -C "$dest/unpack"
header="$(find "$dest/unpack" -name libimagequant.h -not -path '*/rust*' | head -n1)"
[ -n "$header" ] || { echo "fetch-libimagequant: no libimagequant.h in $tarball" >&2; exit 1; }
rm -rf "$dest/src"
mv "$(dirname "$header")" "$dest/src"
rm -rf "$dest/unpack"
echo "fetch-libimagequant: sources in $dest/src"

#!/usr/bin/env bash
# Fetches the quantizer's C sources for the web build from Debian's source package, through
# a sources list of our own (a deb-src line for the archive this machine already uses), so
# the machine's apt configuration and lists stay as they were.
#   scripts/fetch-libimagequant.sh DIR   leaves the sources in DIR/src
set -euo pipefail
dest="${1:?usage: $0 DIR}"
mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"
[ -f "$dest/src/libimagequant.h" ] && exit 0

apt_dir="$dest/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" "$apt_dir/download"
# The same archive and suite as the machine's own binary sources.
uri="http://deb.debian.org/debian"
suite="bookworm"
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    u="$(awk '/^URIs:/ {print $2; exit}' "$f")"
    s="$(awk '/^Suites:/ {print $2; exit}' "$f")"
    if [ -n "$u" ] && [ -n "$s" ] && [[ "$u" != *security* ]]; then uri="$u"; suite="$s"; break; fi
done
if [ -f /etc/apt/sources.list ]; then
    line="$(grep -E '^deb[[:space:]]' /etc/apt/sources.list | grep -v security | head -n1 || true)"
    if [ -n "$line" ]; then
        uri="$(echo "$line" | awk '{for (i = 2; i <= NF; i++) if ($i !~ /^\[/) {print $i; exit}}')"
        suite="$(echo "$line" | awk '{n = 0; for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) {n++; if (n == 2) {print $i; exit}}}')"
    fi
fi
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main" >"$apt_dir/sources.list"

apt_options=(
    -o Dir::Etc::SourceList="$apt_dir/sources.list"
    -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
    -o Dir::State::Lists="$apt_dir/lists"
    -o Dir::Cache="$apt_dir/cache"
    -o Debug::NoLocking=1
)
echo "fetch-libimagequant: reading the source index of $uri $suite"
apt-get "${apt_options[@]}" update -q >/dev/null
(cd "$apt_dir/download" && apt-get "${apt_options[@]}" source --download-only -q libimagequant >/dev/null)

# The original tarball, unpacked without dpkg-source (which the build machine need not have).
tarball="$(ls "$apt_dir/download"/libimagequant_*.orig.tar.* | head -n1)"
rm -rf "$dest/unpack" && mkdir -p "$dest/unpack"
tar -xf "$tarball" -C "$dest/unpack"
header="$(find "$dest/unpack" -name libimagequant.h -not -path '*/rust*' | head -n1)"
[ -n "$header" ] || { echo "fetch-libimagequant: no libimagequant.h in $tarball" >&2; exit 1; }
rm -rf "$dest/src"
mv "$(dirname "$header")" "$dest/src"
rm -rf "$dest/unpack"
echo "fetch-libimagequant: sources in $dest/src"

#!/usr/bin/env bash
# Fetches zstd's C library sources for the web build from Debian's source package, through a
# sources list of our own (a deb-src line for the archive this machine already uses), so the
# machine's apt configuration and lists stay as they were. The page's import worker keeps
# the frames it holds for the palette compressed with it, as zat import does.
#   scripts/fetch-zstd.sh DIR   leaves the library's sources in DIR/lib, its licence in
#                               DIR/LICENSE
set -euo pipefail
dest="${1:?usage: $0 DIR}"
mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"
[ -f "$dest/lib/zstd.h" ] && [ -f "$dest/LICENSE" ] && exit 0
fail() { echo "fetch-zstd: $*" >&2; exit 1; }
command -v apt-get >/dev/null 2>&1 || fail "apt-get is missing: the web build takes zstd's sources from Debian's source package"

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
echo "fetch-zstd: reading the source index of $uri $suite"
apt-get "${apt_options[@]}" update -q >"$apt_dir/update.log" 2>&1 ||
    fail "could not read the source index of $uri $suite (is the network up?): $(tail -n 3 "$apt_dir/update.log")"
rm -f "$apt_dir/download"/libzstd_*
(cd "$apt_dir/download" && apt-get "${apt_options[@]}" source --download-only -q libzstd >"$apt_dir/source.log" 2>&1) ||
    fail "could not download zstd's source package from $uri $suite: $(tail -n 3 "$apt_dir/source.log")"

# The original tarball, unpacked without dpkg-source (which the build machine need not have).
tarball="$(ls "$apt_dir/download"/libzstd_*.orig.tar.* 2>/dev/null | head -n1 || true)"
[ -n "$tarball" ] || fail "zstd's source package from $uri $suite holds no original tarball"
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

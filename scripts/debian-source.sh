# Sourced by the fetch scripts: downloads a Debian source package through a sources list of
# our own (a deb-src line for the archive this machine already uses), so the machine's apt
# configuration and lists stay as they were.
#   debian_source_tarball WHO PACKAGE DIR   prints the path of PACKAGE's original tarball,
#                                           downloaded under DIR/apt; WHO names the caller
#                                           in its messages

debian_source_tarball() {
    local who="$1" package="$2" apt_dir="$3/apt"
    fail_with() { echo "$who: $*" >&2; exit 1; }
    command -v apt-get >/dev/null 2>&1 ||
        fail_with "apt-get is missing: the web build takes $package's sources from Debian's source package"

    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" "$apt_dir/download"
    # The same archive and suite as the machine's own binary sources.
    local uri="http://deb.debian.org/debian" suite="bookworm" f u s line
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

    local apt_options=(
        -o Dir::Etc::SourceList="$apt_dir/sources.list"
        -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
        -o Dir::State::Lists="$apt_dir/lists"
        -o Dir::Cache="$apt_dir/cache"
        -o Debug::NoLocking=1
    )
    echo "$who: reading the source index of $uri $suite" >&2
    apt-get "${apt_options[@]}" update -q >"$apt_dir/update.log" 2>&1 ||
        fail_with "could not read the source index of $uri $suite (is the network up?): $(tail -n 3 "$apt_dir/update.log")"
    rm -f "$apt_dir/download/${package}"_*
    (cd "$apt_dir/download" && apt-get "${apt_options[@]}" source --download-only -q "$package" >"$apt_dir/source.log" 2>&1) ||
        fail_with "could not download $package's source package from $uri $suite: $(tail -n 3 "$apt_dir/source.log")"

    local tarball
    tarball="$(ls "$apt_dir/download/${package}"_*.orig.tar.* 2>/dev/null | head -n1 || true)"
    [ -n "$tarball" ] || fail_with "$package's source package from $uri $suite holds no original tarball"
    echo "$tarball"
}

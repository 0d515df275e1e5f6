#!/usr/bin/env bash
# The installed game's checks, one per call: checks.sh CHECK ARGUMENTS
#   install BUILD ROOT     installs the build into the DESTDIR ROOT, prefix /usr
#   package BUILD OUT      builds the .deb from the build into OUT and unpacks it in OUT/root
#   desktop PREFIX         the launcher validates
#   metainfo PREFIX META   the metainfo validates, and META (the same with a screenshot) too
#   mime PREFIX            the file type maps a .zat by name and by its magic to the game
#   manpages PREFIX        both manual pages render without a warning
#   contents OUT           the .deb holds the files an installed game needs
#   lintian OUT            lintian finds no error in the .deb
set -euo pipefail
check="$1"
shift
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

case "$check" in
install)
    rm -rf "$2"
    DESTDIR="$2" cmake --install "$1" --prefix /usr >/dev/null
    ;;
package)
    rm -rf "$2"
    mkdir -p "$2"
    (cd "$2" && cpack -G DEB --config "$1/CPackConfig.cmake" -B "$2" >/dev/null)
    deb="$(ls "$2"/*.deb)"
    dpkg-deb -x "$deb" "$2/root"
    ;;
desktop)
    files=("$1"/share/applications/*.desktop)
    [ ${#files[@]} -eq 1 ] || fail "one launcher expected: ${files[*]}"
    desktop-file-validate "${files[0]}"
    out="$(desktop-file-validate "${files[0]}" 2>&1)"
    [ -z "$out" ] || fail "$out"
    grep -qx 'Exec=zatpuzzle %f' "${files[0]}" || fail "no Exec=zatpuzzle %f"
    grep -qx 'MimeType=application/x-zatpuzzle-animation;' "${files[0]}" || fail "no MimeType"
    ;;
metainfo)
    appstreamcli validate --no-net "$1"/share/metainfo/*.metainfo.xml
    appstreamcli validate --no-net "$2"
    grep -q '<image type="source"' "$2" || fail "$2 names no screenshot"
    ;;
mime)
    mkdir -p "$scratch/data/mime/packages" "$scratch/data/applications" "$scratch/home"
    cp "$1"/share/mime/packages/zatpuzzle.xml "$scratch/data/mime/packages/"
    cp "$1"/share/applications/*.desktop "$scratch/data/applications/"
    update-mime-database "$scratch/data/mime"
    update-desktop-database "$scratch/data/applications"
    export XDG_DATA_DIRS="$scratch/data:/usr/share" XDG_DATA_HOME="$scratch/home"
    export XDG_CONFIG_HOME="$scratch/home" XDG_CONFIG_DIRS="$scratch/home"
    printf 'DLZATS%s' "$(head -c 800 /dev/zero | tr '\0' '\007')" >"$scratch/no-extension"
    printf 'not the container magic\n' >"$scratch/Clip.ZAT"
    printf 'plain words, no magic\n' >"$scratch/words"
    want=application/x-zatpuzzle-animation
    typeof() { gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
    [ "$(typeof "$scratch/no-extension")" = "$want" ] || fail "by magic: $(typeof "$scratch/no-extension")"
    [ "$(typeof "$scratch/Clip.ZAT")" = "$want" ] || fail "by name: $(typeof "$scratch/Clip.ZAT")"
    [ "$(typeof "$scratch/words")" != "$want" ] || fail "a text file taken for a container"
    app="$(basename "$1"/share/applications/*.desktop)"
    [ "$(xdg-mime query default "$want")" = "$app" ] || fail "not opened by $app: $(xdg-mime query default "$want")"
    ;;
manpages)
    for page in "$1"/share/man/man6/zatpuzzle.6.gz "$1"/share/man/man1/zat.1.gz; do
        [ -f "$page" ] || fail "$page missing"
        out="$(MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
        [ -z "$out" ] || fail "$page: $out"
        zcat "$page" | groff -ww -z -man 2>&1 | { ! grep .; } || fail "$page: groff warns"
        [ "$(MANWIDTH=80 man -l "$page" 2>/dev/null | wc -l)" -gt 40 ] || fail "$page renders nearly empty"
    done
    ;;
contents)
    deb="$(ls "$1"/*.deb)"
    dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./||' >"$scratch/listed"
    bin="$(grep -E '^usr/(bin|games)/zatpuzzle$' "$scratch/listed" | xargs -r dirname)"
    [ -n "$bin" ] || fail "no zatpuzzle program"
    expected=("$bin/zatpuzzle" "$bin/zat"
        usr/share/zatpuzzle/title.img usr/share/zatpuzzle/title.pal
        usr/share/man/man6/zatpuzzle.6.gz usr/share/man/man1/zat.1.gz
        usr/share/mime/packages/zatpuzzle.xml
        usr/share/doc/zatpuzzle/copyright usr/share/doc/zatpuzzle/changelog.gz)
    for demo in ORBITS TIDES; do
        expected+=("usr/share/zatpuzzle/$demo.set" "usr/share/zatpuzzle/$demo/$demo.ZAT")
        for t in 00 01 02 03 04 05 06 07 08 09 10 11; do expected+=("usr/share/zatpuzzle/$demo/t$t.ZAT"); done
    done
    for size in 16 32 48 64 128 256; do
        expected+=("usr/share/icons/hicolor/${size}x$size/apps/zatpuzzle.png")
    done
    for f in "${expected[@]}"; do grep -qx "$f" "$scratch/listed" || fail "$f not in the package"; done
    grep -qE '^usr/share/applications/[^/]+\.desktop$' "$scratch/listed" || fail "no launcher"
    grep -qE '^usr/share/metainfo/[^/]+\.metainfo\.xml$' "$scratch/listed" || fail "no metainfo"
    ! grep -E '(^|/)temp\.txt$|\.stamp$|^usr/share/zatpuzzle/.*\.(pcx|PCX)$' "$scratch/listed" ||
        fail "scratch files in the package"
    dpkg-deb -f "$deb" Depends | grep -q 'libsdl2' || fail "dependencies not found: $(dpkg-deb -f "$deb" Depends)"
    ;;
lintian)
    lintian --fail-on error "$(ls "$1"/*.deb)"
    ;;
*)
    fail "unknown check $check"
    ;;
esac

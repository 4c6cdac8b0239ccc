#!/usr/bin/env bash
# Installs the game into a scratch folder and checks what lands there.
#   check_install.sh prefix   cmake --install into <scratch>/usr: bin/krakelino
#   check_install.sh deb      cpack -G DEB, then the package unpacked into
#                             <scratch>/root: usr/games/krakelino
# Needs BUILD_DIR, APP_ID, CMAKE, CPACK and VERSION in the environment (set by
# ctest).
# Nothing outside the scratch folder is written but the build folder's
# install manifests.
set -euo pipefail

mode=${1:?prefix or deb}
: "${BUILD_DIR:?}" "${APP_ID:?}" "${CMAKE:?}" "${CPACK:?}" "${VERSION:?}"
unset DESTDIR

scratch=$(mktemp -d "${TMPDIR:-/tmp}/krk-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() { echo "install $mode: $*" >&2; exit 1; }

# The files below <root>/usr, with the game in usr/<bindir>.
check_tree() {
  local root=$1 bindir=$2 other=$3 usr=$1/usr
  [ -x "$usr/$bindir/krakelino" ] || fail "no usr/$bindir/krakelino"
  [ ! -e "$usr/$other/krakelino" ] || fail "the game is in usr/$other as well"
  [[ $(file -b "$usr/$bindir/krakelino") == ELF* ]] || fail "usr/$bindir/krakelino is no program"

  local desktop=$usr/share/applications/$APP_ID.desktop
  [ -f "$desktop" ] || fail "no desktop entry"
  grep -qx "Exec=krakelino" "$desktop" || fail "the desktop entry starts something else"
  grep -qx "Icon=$APP_ID" "$desktop" || fail "the desktop entry names another icon"

  local size
  for size in 32 48 128 256; do
    local icon=$usr/share/icons/hicolor/${size}x$size/apps/$APP_ID.png
    [ -f "$icon" ] || fail "no ${size}x$size icon"
    [[ $(file -b "$icon") == "PNG image data, $size x $size,"* ]] ||
      fail "the ${size}x$size icon is $(file -b "$icon")"
  done

  local metainfo=$usr/share/metainfo/$APP_ID.metainfo.xml
  [ -f "$metainfo" ] || fail "no metainfo"
  grep -q "<id>$APP_ID</id>" "$metainfo" || fail "the metainfo has another id"
  grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$metainfo" ||
    fail "the metainfo launches another desktop entry"
  # The metainfo names the screenshot by its address; the megabyte stays out.
  [ ! -e "$usr/share/krakelino" ] || fail "usr/share/krakelino is installed: $(ls "$usr/share/krakelino")"

  # Compressed as Debian wants: gzip -9n, no name and no time in the header.
  local doc=$usr/share/doc/krakelino man=$usr/share/man/man6/krakelino.6.gz gz
  for gz in "$man" "$doc/changelog.gz"; do
    [ -f "$gz" ] || fail "no ${gz#"$root"/}"
    [ "$(od -An -tu1 -N9 "$gz" | tr -s ' ')" = " 31 139 8 0 0 0 0 0 2" ] ||
      fail "${gz#"$root"/} is not compressed with gzip -9n: $(od -An -tx1 -N10 "$gz")"
  done
  [ "$(head -n1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "the copyright file is not in the machine-readable format"
  [[ $(gzip -dc "$doc/changelog.gz" | head -n1) == "krakelino ($VERSION) "* ]] ||
    fail "the changelog does not begin with $VERSION: $(gzip -dc "$doc/changelog.gz" | head -n1)"
  # The manual page reads without a warning from man and groff, for the version installed.
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man" >"$scratch/man.txt" 2>"$scratch/man.err" ||
    { cat "$scratch/man.err" >&2; fail "man cannot show the manual page"; }
  [ ! -s "$scratch/man.err" ] || { cat "$scratch/man.err" >&2; fail "man warns about the manual page"; }
  grep -q "^KRAKELINO(6)" "$scratch/man.txt" || fail "the manual page is not in section 6"
  grep -q "Krakelino $VERSION" "$scratch/man.txt" || fail "the manual page is not for $VERSION"

  # The installed metainfo against the installed desktop entry and icons.
  appstreamcli validate-tree --no-net "$root" >"$scratch/validate.log" 2>&1 ||
    { cat "$scratch/validate.log" >&2; fail "appstreamcli validate-tree failed"; }
}

case $mode in
  prefix)
    "$CMAKE" --install "$BUILD_DIR" --prefix "$scratch/usr" >"$scratch/install.log" ||
      { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
    check_tree "$scratch" bin games
    ;;
  deb)
    "$CPACK" -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
      { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
    debs=("$scratch"/out/krakelino_*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single krakelino_*.deb"
    deb=${debs[0]}

    [ "$(dpkg-deb -f "$deb" Package)" = krakelino ] || fail "package name $(dpkg-deb -f "$deb" Package)"
    [ "$(dpkg-deb -f "$deb" Version)" = "$VERSION" ] || fail "version $(dpkg-deb -f "$deb" Version)"
    [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section $(dpkg-deb -f "$deb" Section)"
    [ "$(dpkg-deb -f "$deb" Maintainer)" = "Kralle Krakel <kralle@example.org>" ] ||
      fail "maintainer $(dpkg-deb -f "$deb" Maintainer)"
    description=$(dpkg-deb -f "$deb" Description)
    [[ $description == *'strong "Ugu Ugu" mode'* ]] || fail "description: $description"
    depends=$(dpkg-deb -f "$deb" Depends)
    for lib in libqt6core6 libqt6gui6 libqt6widgets6 libsdl2- qt6-qpa-plugins; do
      grep -q "\(^\|, \)$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
    done

    recommends=$(dpkg-deb -f "$deb" Recommends)
    grep -q "\(^\|, \)qt6-wayland" <<<"$recommends" || fail "Recommends lacks qt6-wayland: $recommends"

    # Debian's own checks: not one error, not one warning.
    lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 ||
      { cat "$scratch/lintian.log" >&2; fail "lintian failed"; }
    tags=$(grep -E '^[EW]: ' "$scratch/lintian.log" || true)
    [ -z "$tags" ] || fail "lintian: $tags"

    # Everything belongs to root, whoever built the package.
    others=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')
    [ -z "$others" ] || fail "files in the package not owned by root: $others"
    dpkg-deb -x "$deb" "$scratch/root"
    check_tree "$scratch/root" games bin
    ;;
  *) fail "unknown mode" ;;
esac
echo "install $mode: passed"

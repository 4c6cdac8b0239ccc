#!/usr/bin/env bash
# Installs the game into a scratch folder, or builds and installs the Debian package, and
# checks what lands there.
#   check_install.sh prefix          cmake --install into <scratch>/usr: bin/krakelino,
#                                    hardened as the build was configured
#   check_install.sh deb-build       dpkg-buildpackage on a copy of the sources in
#                                    $PKG_DIR/one, with its build-time tests, for the
#                                    three below, and right after it a second one from
#                                    another folder, with the toolchain's packages noted
#                                    before the first and after the second
#   check_install.sh deb             that package: its fields, lintian, blhc on the build
#                                    log and the tests that ran in it, the debug symbols,
#                                    and its files unpacked into <scratch>/root:
#                                    usr/games/krakelino
#   check_install.sh deb-reproducible  the two builds: the same bytes, or a toolchain that
#                                    changed between them
#   check_install.sh deb-installed   apt-get installs it, hardening-check on the game, the
#                                    package's autopkgtest; removed again afterwards
# Needs SOURCE_DIR, BUILD_DIR, APP_ID, CMAKE, VERSION, ICON_SIZES and, for prefix, BUILD_TYPE
# and HARDEN, for the package PKG_DIR, in the environment (set by ctest).
# Nothing outside the scratch folder and PKG_DIR is written but the build folder's install
# manifests, and for deb-installed the system's packages.
set -euo pipefail

mode=${1:?prefix, deb-build, deb, deb-reproducible or deb-installed}
: "${SOURCE_DIR:?}" "${BUILD_DIR:?}" "${APP_ID:?}" "${CMAKE:?}" "${VERSION:?}" "${ICON_SIZES:?}"
unset DESTDIR

scratch=$(mktemp -d "${TMPDIR:-/tmp}/krk-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() { echo "install $mode: $*" >&2; exit 1; }

# The five protections Debian's programs have, as hardening-check reports them for the
# program $1; hardening-check's further options in the rest.
check_hardening() {
  local program=$1 report
  shift
  report=$(hardening-check --nocfprotection "$@" "$program" 2>&1) ||
    fail "hardening-check: $report"
  for line in "Position Independent Executable: yes" "Stack protected: yes" \
    "Read-only relocations: yes" "Immediate binding: yes"; do
    grep -qF " $line" <<<"$report" || fail "hardening-check does not say '$line': $report"
  done
}

# The sources as git knows them, with files not yet added but not ignored, copied to $1.
copy_sources() {
  local to=$1 file
  mkdir -p "$to"
  if git -C "$SOURCE_DIR" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$SOURCE_DIR" ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' file; do [ -e "$SOURCE_DIR/$file" ] && printf '%s\0' "$file"; done |
      tar -C "$SOURCE_DIR" --null -T - -cf - | tar -C "$to" -xf -
  else
    tar -C "$SOURCE_DIR" --exclude='./build*' -cf - . | tar -C "$to" -xf -
  fi
}

# dpkg-buildpackage in the source copy $1, its log in $1/../build.log; ccache, where there is
# one, unless $2 is "fresh". With "check" as $3 the package's build-time tests run as a
# buildd runs them; else not (scripts/test runs them all).
build_package() {
  local src=$1 cache=${2:-} check=${3:-}
  local env=(DEB_BUILD_OPTIONS="nocheck parallel=2")
  [ "$check" != check ] || env=(DEB_BUILD_OPTIONS="parallel=2")
  if [ "$cache" != fresh ] && command -v ccache >/dev/null; then
    # No base folder: ccache would hand the compiler relative paths, which the build path's
    # mapping to "." then misses, and the objects would differ from a build without ccache.
    env+=(CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_DIR="$(ccache -k cache_dir)" CCACHE_BASEDIR=)
  else
    env+=(CCACHE_DISABLE=1)
  fi
  (cd "$src" && env "${env[@]}" dpkg-buildpackage -us -uc -b) >"$src/../build.log" 2>&1 ||
    { tail -n 60 "$src/../build.log" >&2; fail "dpkg-buildpackage failed in $src"; }
}

one=${PKG_DIR:-}/one
# The second build: another folder, of another name and depth, compiled afresh.
two=${PKG_DIR:-}/two/elsewhere/and/deeper/krakelino-source

# The toolchain as installed: build-essential and every package it pulls in, with its version,
# one a line. Another program of the machine may upgrade one of them at any time.
toolchain() {
  local packages
  packages=$(apt-cache depends --recurse --important build-essential 2>/dev/null | grep -v '^ ' | tr -d '<>' | sort -u)
  # dpkg-query fails for the names it knows no package of (virtual ones such as perl:any): only
  # the installed packages are listed, whatever it says of the others.
  # shellcheck disable=SC2086
  { dpkg-query -W -f='${db:Status-Abbrev} ${Package}:${Architecture} ${Version}\n' $packages 2>/dev/null || true; } |
    awk '$1 == "ii" { print $2, $3 }' | sort
}
debs() {
  deb=$one/krakelino_${VERSION}_amd64.deb dbgsym=$one/krakelino-dbgsym_${VERSION}_amd64.deb
  changes=$one/krakelino_${VERSION}_amd64.changes
  [ -f "$deb" ] && [ -f "$dbgsym" ] && [ -f "$changes" ] ||
    fail "no package in $one: $(ls "$one" 2>/dev/null | xargs)"
}

# The files below <root>/usr, with the game in usr/<bindir>.
check_tree() {
  local root=$1 bindir=$2 other=$3 usr=$1/usr
  [ -x "$usr/$bindir/krakelino" ] || fail "no usr/$bindir/krakelino"
  [ ! -e "$usr/$other/krakelino" ] || fail "the game is in usr/$other as well"
  [[ $(file -b "$usr/$bindir/krakelino") == ELF* ]] || fail "usr/$bindir/krakelino is no program"
  local icons
  icons=$(cd "$usr/share/icons/hicolor" && echo *x* | xargs)
  [ "$icons" = "$(for size in $ICON_SIZES; do echo "${size}x$size"; done | sort | xargs)" ] ||
    fail "icons in the sizes $icons"

  local desktop=$usr/share/applications/$APP_ID.desktop
  [ -f "$desktop" ] || fail "no desktop entry"
  grep -qx "Exec=krakelino" "$desktop" || fail "the desktop entry starts something else"
  grep -qx "Icon=$APP_ID" "$desktop" || fail "the desktop entry names another icon"
  # Qt completes a launcher's startup notice: the "remove" message for DESKTOP_STARTUP_ID on
  # X11, the activation with XDG_ACTIVATION_TOKEN on Wayland.
  grep -qx "StartupNotify=true" "$desktop" || fail "the desktop entry asks for no startup notice"

  local size
  for size in $ICON_SIZES; do
    local icon=$usr/share/icons/hicolor/${size}x$size/apps/$APP_ID.png
    [ -f "$icon" ] || fail "no ${size}x$size icon"
    [[ $(file -b "$icon") == "PNG image data, $size x $size,"* ]] ||
      fail "the ${size}x$size icon is $(file -b "$icon")"
  done
  local symbolic=$usr/share/icons/hicolor/symbolic/apps/$APP_ID-symbolic.svg
  [[ $(file -b "$symbolic" 2>&1) == "SVG Scalable Vector Graphics image"* ]] ||
    fail "the symbolic icon is $(file -b "$symbolic" 2>&1)"

  local metainfo=$usr/share/metainfo/$APP_ID.metainfo.xml
  [ -f "$metainfo" ] || fail "no metainfo"
  grep -q "<id>$APP_ID</id>" "$metainfo" || fail "the metainfo has another id"
  grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$metainfo" ||
    fail "the metainfo launches another desktop entry"
  # Nothing of the game's own in usr/share: the screenshot krkgen draws stays in the build.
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
    # Hardened as the README's build is: fortified where optimised, which Debug is not.
    case $HARDEN in
      ON) if [ "$BUILD_TYPE" = Debug ]; then check_hardening "$scratch/usr/bin/krakelino" --nofortify
          else check_hardening "$scratch/usr/bin/krakelino"; fi ;;
    esac
    ;;
  deb-build)
    : "${PKG_DIR:?}"
    rm -rf "$PKG_DIR"
    mkdir -p "$PKG_DIR"
    # Both builds in one go, so that nothing the comparison needs is made at another time; what
    # the toolchain was before the first and after the second tells a changed compiler or C
    # library from a package that does not build the same twice.
    toolchain >"$PKG_DIR/toolchain.before"
    [ -s "$PKG_DIR/toolchain.before" ] || fail "no packages of build-essential installed"
    copy_sources "$one/krakelino-$VERSION"
    build_package "$one/krakelino-$VERSION" "" check
    debs
    copy_sources "$two"
    build_package "$two" fresh
    toolchain >"$PKG_DIR/toolchain.after"
    ;;
  deb)
    debs
    [ "$(dpkg-deb -f "$deb" Package)" = krakelino ] || fail "package name $(dpkg-deb -f "$deb" Package)"
    [ "$(dpkg-deb -f "$deb" Version)" = "$VERSION" ] || fail "version $(dpkg-deb -f "$deb" Version)"
    [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section $(dpkg-deb -f "$deb" Section)"
    [ "$(dpkg-deb -f "$deb" Maintainer)" = "Kralle Krakel <kralle@example.org>" ] ||
      fail "maintainer $(dpkg-deb -f "$deb" Maintainer)"
    description=$(dpkg-deb -f "$deb" Description)
    [[ $description == *'strong "Ugu Ugu" mode'* ]] || fail "description: $description"
    # What the game links, and SDL, which it opens for its sounds; the X11 platform plugin is
    # libqt6gui6's. Recommended: Qt's Wayland platform, and libpulse, which the game opens to
    # ask the sound server for a sink and does without.
    depends=$(dpkg-deb -f "$deb" Depends)
    for lib in libqt6core6 libqt6gui6 libqt6widgets6 libsdl2- libsm6 libice6 libxcb1; do
      grep -q "\(^\|, \)$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
    done
    ! grep -q "\(^\|, \)qt6-qpa-plugins" <<<"$depends" || fail "Depends names qt6-qpa-plugins: $depends"
    recommends=$(dpkg-deb -f "$deb" Recommends)
    for pkg in qt6-wayland libpulse0; do
      grep -q "\(^\|, \)$pkg\($\|[ ,]\)" <<<"$recommends" || fail "Recommends lacks $pkg: $recommends"
    done
    # No field points at a placeholder address.
    homepage=$(dpkg-deb -f "$deb" Homepage)
    [ -z "$homepage" ] || fail "Homepage: $homepage"

    # The build-time tests ran in the package build, the command line's among them, and passed.
    for t in cli text cp1252 BoardTest resources settings; do
      grep -qE "^ *[0-9]+/[0-9]+ Test +#[0-9]+: $t([./][^ ]*)? \.+ +Passed" "$one/build.log" ||
        fail "the package build log shows no passed test $t: $(grep -E 'Test +#' "$one/build.log" | head -n 20)"
    done
    grep -qE "^100% tests passed, 0 tests failed" "$one/build.log" ||
      fail "the package build's tests did not all pass: $(grep -E 'tests passed|tests failed' "$one/build.log")"

    # Debian's own checks on the upload, pedantic ones and infos too: not one tag, but the
    # first upload's for closing no bug; what is meant is overridden, with the reason.
    lintian -I -E --pedantic "$changes" >"$scratch/lintian.log" 2>&1 ||
      { cat "$scratch/lintian.log" >&2; fail "lintian failed"; }
    tags=$(grep -E '^[EWIPX]: ' "$scratch/lintian.log" | grep -v ' initial-upload-closes-no-bugs' || true)
    [ -z "$tags" ] || fail "lintian: $tags"
    # Every compile and link in the build log with Debian's flags, immediate binding too.
    blhc --bindnow "$one/build.log" >"$scratch/blhc.log" 2>&1 ||
      { head -n 20 "$scratch/blhc.log" >&2; fail "blhc finds compiles or links without the build flags"; }

    # Everything belongs to root, whoever built the package.
    others=$( (dpkg-deb -c "$deb"; dpkg-deb -c "$dbgsym") | awk '$2 != "root/root"')
    [ -z "$others" ] || fail "files in the packages not owned by root: $others"
    dpkg-deb -x "$deb" "$scratch/root"
    check_tree "$scratch/root" games bin
    game=$scratch/root/usr/games/krakelino

    # Stripped, and its debug symbols in krakelino-dbgsym under its build ID.
    sections=$(readelf -SW "$game")
    ! grep -qE ' \.(comment|debug_info|symtab) ' <<<"$sections" || fail "the game is not stripped: $sections"
    id=$(readelf -n "$game" | sed -n 's/^ *Build ID: //p')
    [[ $id =~ ^[0-9a-f]{40}$ ]] || fail "the game has no build ID"
    [ "$(dpkg-deb -f "$dbgsym" Package)" = krakelino-dbgsym ] || fail "the debug package is $(dpkg-deb -f "$dbgsym" Package)"
    [[ $(dpkg-deb -f "$dbgsym" Depends) == "krakelino (= $VERSION)" ]] || fail "krakelino-dbgsym depends on $(dpkg-deb -f "$dbgsym" Depends)"
    dpkg-deb -x "$dbgsym" "$scratch/dbg"
    debug=$scratch/dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    [ -f "$debug" ] || fail "krakelino-dbgsym has no usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
    grep -q ' \.debug_info ' <(readelf -SW "$debug") || fail "the debug file has no debug information"

    # The build path neither in the packages nor in what krkgen drew, for the same bytes
    # from any folder (the second build's test compares them).
    src=$one/krakelino-$VERSION
    leaks=$(grep -rlF "$src" "$scratch/root" "$scratch/dbg" "$src"/obj-*/resources/generated || true)
    [ -z "$leaks" ] || fail "the build path $src is in $leaks"
    ;;
  deb-reproducible)
    debs
    [ -f "$PKG_DIR/toolchain.before" ] && [ -f "$PKG_DIR/toolchain.after" ] ||
      fail "no note of the toolchain from the builds in $PKG_DIR"
    changed=$(diff "$PKG_DIR/toolchain.before" "$PKG_DIR/toolchain.after" | sed -n 's/^< /was /p; s/^> /now /p' | xargs)
    [ -z "$changed" ] ||
      fail "the toolchain changed between the two builds, so their packages cannot be compared: $changed"
    for pkg in "$deb" "$dbgsym"; do
      cmp "$pkg" "$(dirname "$two")/$(basename "$pkg")" ||
        fail "$(basename "$pkg") differs between builds in $(dirname "$one") and $(dirname "$two")"
    done
    ;;
  deb-installed)
    debs
    [ "$(id -u)" -eq 0 ] || { echo "install $mode: skipped, installing packages needs root"; exit 77; }
    status=$(dpkg-query -W -f='${db:Status-Status}' krakelino 2>/dev/null || true)
    [ "$status" != installed ] || fail "a krakelino package is installed already; remove it first"
    trap 'apt-get purge -y -qq krakelino >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
    (cd "$one" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$(basename "$deb")") \
      >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log" >&2; fail "apt-get install failed"; }
    [ "$(dpkg-query -W -f='${db:Status-Status} ${Version}' krakelino)" = "installed $VERSION" ] ||
      fail "apt-get did not install krakelino $VERSION"
    [ -x /usr/games/krakelino ] || fail "no /usr/games/krakelino"
    [ "$(/usr/games/krakelino --version)" = "krakelino $VERSION" ] ||
      fail "the installed game says $(/usr/games/krakelino --version)"
    check_hardening /usr/games/krakelino

    # The package's own test, on the game apt installed, in a fresh copy of the sources.
    copy_sources "$scratch/src"
    autopkgtest --no-built-binaries "$scratch/src" -- null >"$scratch/autopkgtest.log" 2>&1 ||
      { cat "$scratch/autopkgtest.log" >&2; fail "autopkgtest failed"; }
    grep -qE '^play +PASS' "$scratch/autopkgtest.log" ||
      { cat "$scratch/autopkgtest.log" >&2; fail "autopkgtest did not pass the play test"; }
    ;;
  *) fail "unknown mode" ;;
esac
echo "install $mode: passed"

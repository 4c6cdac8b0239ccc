#!/usr/bin/env bash
# The command line without any display: --help and --version answer and exit 0, a missing
# display is one clear line and exit code 1, anything unknown an error, the usage and exit
# code 2; the toolkit's own options reach the toolkit.
set -euo pipefail
GAME=${GAME:?path of the krakelino program}
VERSION=${VERSION:?the project version}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME=$WORK/config XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET QT_QPA_PLATFORM XDG_SESSION_TYPE SESSION_MANAGER
export SDL_AUDIODRIVER=dummy

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the game with the arguments given; sets RC, OUT and ERR.
run() {
  RC=0
  timeout 10 "$GAME" "$@" >"$WORK/out" 2>"$WORK/err" || RC=$?
  OUT=$(cat "$WORK/out") ERR=$(cat "$WORK/err")
}

usage_first='Usage: krakelino [option]'

for help in --help -h; do
  run $help
  [ "$RC" = 0 ] || fail "$help: exit code $RC"
  [ "$(head -n1 <<<"$OUT")" = "$usage_first" ] || fail "$help printed: $OUT"
  [[ $OUT == *--version* ]] || fail "$help does not name --version: $OUT"
  [ -z "$ERR" ] || fail "$help wrote to standard error: $ERR"
done

run --version
[ "$RC" = 0 ] || fail "--version: exit code $RC"
[ "$OUT" = "krakelino $VERSION" ] || fail "--version printed: $OUT"
[ -z "$ERR" ] || fail "--version wrote to standard error: $ERR"

run
[ "$RC" = 1 ] || fail "no display: exit code $RC, not 1"
[ "$(wc -l <"$WORK/err")" = 1 ] || fail "no display: not one line: $ERR"
[[ $ERR == krakelino:*DISPLAY*WAYLAND_DISPLAY* ]] || fail "no display: $ERR"
[ -z "$OUT" ] || fail "no display: printed $OUT"

# A display that is set but cannot be reached: one line that names it, exit code 1, no abort
# and no core. Each case: the environment, the arguments, then the line expected. A display
# number without a server, a socket path that does not exist in the runtime folder.
ulimit -c unlimited 2>/dev/null || true
while IFS='|' read -r envs args expected; do
  read -ra envv <<<"$envs"
  read -ra argv <<<"$args"
  RC=0
  (cd "$WORK" && env "${envv[@]}" timeout 10 "$GAME" "${argv[@]}" >"$WORK/out" 2>"$WORK/err") || RC=$?
  ERR=$(cat "$WORK/err")
  [ "$RC" = 1 ] || fail "'$envs $args': exit code $RC, not 1: $ERR"
  [ "$ERR" = "$expected" ] || fail "'$envs $args': said '$ERR', not '$expected'"
  [ -z "$(cat "$WORK/out")" ] || fail "'$envs $args': printed $(cat "$WORK/out")"
  compgen -G "$WORK/core*" >/dev/null && fail "'$envs $args': left a core"
done <<'EOT'
DISPLAY=:97||krakelino: cannot open display :97
DISPLAY=:97 XDG_SESSION_TYPE=x11||krakelino: cannot open display :97
DISPLAY=:0|-display :97|krakelino: cannot open display :97
WAYLAND_DISPLAY=krk-none||krakelino: cannot open Wayland display krk-none, nor an X display (DISPLAY is not set)
WAYLAND_DISPLAY=krk-none DISPLAY=:97||krakelino: cannot open Wayland display krk-none, nor display :97
XDG_SESSION_TYPE=wayland DISPLAY=:97||krakelino: cannot open Wayland display wayland-0, nor display :97
QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=krk-none||krakelino: cannot open Wayland display krk-none
QT_QPA_PLATFORM=wayland-egl WAYLAND_DISPLAY=/nowhere/krk-none DISPLAY=:97||krakelino: cannot open Wayland display /nowhere/krk-none
QT_QPA_PLATFORM=xcb||krakelino: cannot open an X display (DISPLAY is not set)
WAYLAND_DISPLAY=krk-none|-platform xcb -display :97|krakelino: cannot open display :97
QT_QPA_PLATFORM=krk-none DISPLAY=:97||krakelino: cannot open a window on platform krk-none
EOT

# A socket where an X server would listen that takes the connection but is no X server: the
# start goes on to the toolkit, whose failure to open it is the same one line and exit code 1.
# The socket is an abstract one of a display number that no X server here uses.
python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX)
for n in range(600, 700):
    try:
        s.bind("\0/tmp/.X11-unix/X%d" % n)
        break
    except OSError:
        pass
s.listen(16)
print(n, flush=True)
while True:
    s.accept()[0].close()
' >"$WORK/listener" &
listener=$!
trap 'kill $listener 2>/dev/null || true; rm -rf "$WORK"' EXIT
end=$((SECONDS + 30))
until [ -s "$WORK/listener" ] || [ $SECONDS -ge $end ]; do sleep 0.05; done
number=$(cat "$WORK/listener")
[ -n "$number" ] || fail "the socket's listener did not start"
RC=0
DISPLAY=:$number timeout 10 "$GAME" >"$WORK/out" 2>"$WORK/err" || RC=$?
ERR=$(cat "$WORK/err")
[ "$RC" = 1 ] || fail "no X server behind :$number: exit code $RC, not 1: $ERR"
[ "$ERR" = "krakelino: cannot open display :$number" ] || fail "no X server behind :$number: said '$ERR'"
kill $listener

# Wrong command lines, each with what its one-line error must name.
while IFS='|' read -r args named; do
  read -ra argv <<<"$args"
  run "${argv[@]}"
  [ "$RC" = 2 ] || fail "'$args': exit code $RC, not 2"
  first=$(head -n1 <<<"$ERR")
  [[ $first == krakelino:* && $first == *"$named"* ]] || fail "'$args': error line '$first'"
  [ "$(sed -n 2p <<<"$ERR")" = "$usage_first" ] || fail "'$args': no usage after the error: $ERR"
  [ -z "$OUT" ] || fail "'$args': printed $OUT"
done <<'EOT'
--verbose|--verbose
-x|-x
KRK.Ini|KRK.Ini
-style|-style
-platform offscreen --fullscreen|--fullscreen
EOT

# The toolkit's own options reach it: the offscreen platform needs no display. The game
# runs until SIGTERM ends it as a session's end does, saving.
RC=0
timeout --preserve-status -s TERM 3 "$GAME" -platform offscreen -style=Fusion -reverse >"$WORK/out" 2>"$WORK/err" || RC=$?
[ "$RC" = 0 ] || fail "with Qt's options: exit code $RC; $(cat "$WORK/err")"
[ -f "$XDG_CONFIG_HOME/krakelino/KRK.Ini" ] || fail "with Qt's options: nothing saved"
# A low stack limit. One the game may raise (the soft limit alone, even far below what the
# libraries need) costs nothing: the game starts, and SIGTERM's save, which reads the old file,
# lands. One it may not raise (ulimit -s sets the hard limit too) is one line that says so, and
# exit code 1, never a crash, when it is below what the game needs.
rm -rf "$XDG_CONFIG_HOME/krakelino"
RC=0
(ulimit -Ss 32 && exec timeout --preserve-status -s TERM 3 "$GAME" -platform offscreen) >"$WORK/out" 2>"$WORK/err" ||
  RC=$?
[ "$RC" = 0 ] || fail "with a soft stack limit of 32 KiB: exit code $RC; $(cat "$WORK/err")"
[ -f "$XDG_CONFIG_HOME/krakelino/KRK.Ini" ] || fail "with a soft stack limit of 32 KiB: nothing saved"
# Each hard limit below what the game needs is refused; from there on the game starts, and
# SIGTERM's save lands.
for kib in 64 120; do
  RC=0
  (ulimit -s $kib && exec timeout 10 "$GAME" -platform offscreen) >"$WORK/out" 2>"$WORK/err" || RC=$?
  ERR=$(cat "$WORK/err")
  [ "$RC" = 1 ] || fail "with a stack limit of $kib KiB: exit code $RC, not 1: $ERR"
  [ "$ERR" = "krakelino: the stack limit is $kib KiB, and the game needs 128 KiB (ulimit -s)" ] ||
    fail "with a stack limit of $kib KiB: said '$ERR'"
done
for kib in 128 256; do
  rm -rf "$XDG_CONFIG_HOME/krakelino"
  RC=0
  (ulimit -s $kib && exec timeout --preserve-status -s TERM 3 "$GAME" -platform offscreen) >"$WORK/out" 2>"$WORK/err" ||
    RC=$?
  [ "$RC" = 0 ] || fail "with a stack limit of $kib KiB: exit code $RC; $(cat "$WORK/err")"
  [ -f "$XDG_CONFIG_HOME/krakelino/KRK.Ini" ] || fail "with a stack limit of $kib KiB: nothing saved"
done
echo "cli: passed"

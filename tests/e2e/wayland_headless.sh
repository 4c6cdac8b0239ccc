#!/usr/bin/env bash
# The game in a Wayland session on headless weston: Qt picks Wayland by itself, the compositor
# shows a toplevel titled "Krakelino" with the bare board in it, and SIGTERM saves and ends it.
source "$(dirname "$0")/lib.sh"
unset DISPLAY

start_weston headless
QT_DEBUG_PLUGINS=1 start_wayland_game
main=$(wait_toplevel Krakelino)
grep -E "rq xdg_toplevel@$main\.set_max_size\(300, 300\)" "$WORK/proto.log" >/dev/null ||
  fail "the game's toplevel is not fixed at 300 x 300"
platforms=$(grep -E 'plugins/platforms/.*loaded library' "$WORK/game.log" || true)
[[ $platforms == *"/libqwayland-"* && $platforms != *"libqxcb"* ]] ||
  fail "Qt did not load its Wayland platform by itself: ${platforms:-none}"

find_board weston_shot
bx=$BX by=$BY
# weston fades a new window in: the board is read once it has come up in full.
screen_once() { weston_shot && "$READER" -x "$bx" -y "$by" "$WORK/screen.png"; }
b=$(settled screen_once)
[ "$b" = "........." ] || fail "a bare board expected on weston, saw $b"

kill -TERM "$GAME_PID"
wait_until 60 game_ended || fail "SIGTERM did not end the game"
rc=0
wait "$GAME_PID" || rc=$?
[ "$rc" = 0 ] || fail "SIGTERM should end the game with 0, it ended with $rc"
[ -f "$INI" ] || fail "SIGTERM did not save"
echo "e2e wayland_headless: passed (board at $bx,$by; SIGTERM exit $rc)"

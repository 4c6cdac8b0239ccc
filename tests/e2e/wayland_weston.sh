#!/usr/bin/env bash
# The game on weston, where Qt draws the window's frame itself: the maximise button of that
# frame, which Qt 6.4 cannot leave out, leaves the game whole, at its size, and playing. weston
# runs nested in sway (its Wayland backend), so that the presses come through sway's seat
# (wl_input) and weston is handed the pointer's every position with each event; sway draws its
# windows' frames itself and has no maximise button to press.
source "$(dirname "$0")/lib.sh"
start_sway
WAYLAND_DISPLAY=$SWAY_DISPLAY start_weston wayland
start_wayland_game
main=$(wait_toplevel Krakelino)

sway_find_board
read -r bx by <<<"$SWAY_BOARD"
[ "$(sway_board)" = "........." ] || fail "a bare board expected, saw $(sway_board)"

# The button on Qt's frame, right of the title. The game asks at once to be restored; weston
# ends a game that would not; a game that has ended is told below.
restore_asked_or_ended() {
  grep -E "rq xdg_toplevel@$main\.unset_maximized\(\)" "$WORK/proto.log" >/dev/null || game_ended
}
sway_input move $((bx + 263)) $((by - 15))
sway_input click left
sway_input move 1023 767
wait_until 30 restore_asked_or_ended || fail "the maximise button brought no request to be restored"
grep -E "rq xdg_toplevel@$main\.set_maximized\(\)" "$WORK/proto.log" >/dev/null ||
  fail "the press on the maximise button did not reach the game"
b=$(sway_board)
kill -0 "$GAME_PID" 2>/dev/null || { cat "$WORK/game.log" >&2; fail "the maximise button ended the game"; }
[ "$b" = "........." ] || { cat "$WORK/game.log" >&2; fail "the board moved or went after the maximise button: $b"; }
max=$(grep -E "rq xdg_toplevel@$main\.set_max_size" "$WORK/proto.log" | tail -n1)
[[ $max == *"set_max_size(300, 300)"* ]] || fail "the window is no longer fixed at 300 x 300: $max"

sway_press 5
b=$(sway_board)
# weston ends a client whose next frame does not fill the screen it was maximised to.
kill -0 "$GAME_PID" 2>/dev/null || { cat "$WORK/game.log" >&2; fail "the game died after the maximise button"; }
[ "${b:4:1}" = O ] || fail "ring expected in the centre, saw $b"
[ "$(count "$b" 123)" = 1 ] || fail "one computer stone expected, saw $b"
echo "e2e wayland_weston: passed"

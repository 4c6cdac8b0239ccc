#!/usr/bin/env bash
# The game on weston nested in Xvfb, played through weston's window with xdotool: Qt picks
# Wayland although an X display is there too, a press places a ring and the computer answers,
# a refused press brings the "Fehler" box over the game, the About box is a child of the
# game's window, and Alt+F4 saves and ends. The maximise button of Qt's frame leaves the game
# as it is.
source "$(dirname "$0")/lib.sh"
start_xvfb
start_weston x11
start_wayland_game
main=$(wait_toplevel Krakelino)

screen_board() { weston_board; }
press_cell() { weston_press "$1"; }

weston_find_board
read -r bx by <<<"$WESTON_BOARD"
xdotool search --name '^Krakelino$' >/dev/null 2>&1 && fail "the game opened an X window instead of a Wayland one"
[ "$(screen_board)" = "........." ] || fail "a bare board expected, saw $(screen_board)"
# The pointer and the keyboard go to the game by a press on its title bar first: weston can
# leave its pointer where it entered the screen, and give a first press on the board to no one.
weston_focus "$main"

# Qt's frame offers maximising; a press on it must leave the game whole and at its size.
xdotool mousemove $((bx + 263)) $((by - 15)) click 1
# The game asks at once to be restored; weston ends a game that would not.
for _ in $(seq 200); do
  grep -E "rq xdg_toplevel@$main\.unset_maximized\(\)" "$WORK/proto.log" >/dev/null && break
  kill -0 "$GAME_PID" 2>/dev/null || break
  sleep 0.05
done
b=$(screen_board)
kill -0 "$GAME_PID" 2>/dev/null || { cat "$WORK/game.log" >&2; fail "the maximise button ended the game"; }
[ "$b" = "........." ] || { cat "$WORK/game.log" >&2; fail "the board moved or went after the maximise button: $b"; }
max=$(grep -E "rq xdg_toplevel@$main\.set_max_size" "$WORK/proto.log" | tail -n1)
[[ $max == *"set_max_size(300, 300)"* ]] || fail "the window is no longer fixed at 300 x 300: $max"

press_cell 5
b=$(screen_board)
# weston ends a client whose next frame does not fill the screen it was maximised to.
kill -0 "$GAME_PID" 2>/dev/null || { cat "$WORK/game.log" >&2; fail "the game died after the maximise button"; }
[ "${b:4:1}" = O ] || fail "ring expected in the centre, saw $b"
[ "$(count "$b" 123)" = 1 ] || fail "one computer stone expected, saw $b"

for i in 1 2 3 4 5 6 7 8 9; do case ${b:i-1:1} in [123]) taken=$i ;; esac; done
press_cell "$taken"
box=$(wait_toplevel Fehler)
grep -E "rq xdg_toplevel@$box\.set_parent\(xdg_toplevel@$main\)" "$WORK/proto.log" >/dev/null ||
  fail "the Fehler box is not a child of the game's window"
xdotool key Return
wait_toplevel_gone Fehler
[ "$(screen_board)" = "$b" ] || fail "the refused press changed the board: $b -> $(screen_board)"

weston_focus "$main"
xdotool key ctrl+u        # Ugu Ugu off, to be saved
# The About box, a window of its own on X11, is a child of the game's window here.
xdotool key ctrl+p
about=$(wait_toplevel "Über Krakelino...")
grep -E "rq xdg_toplevel@$about\.set_parent\(xdg_toplevel@$main\)" "$WORK/proto.log" >/dev/null ||
  fail "the About box is not a child of the game's window"
wait_keyboard "$about"
xdotool key Return
wait_toplevel_gone "Über Krakelino..."
weston_focus "$main"
xdotool key alt+F4
wait_exit
rc=0
wait "$GAME_PID" || rc=$?
[ "$rc" = 0 ] || fail "Alt+F4 should end the game with 0, it ended with $rc"
ini=$XDG_CONFIG_HOME/krakelino/KRK.Ini
[ -f "$ini" ] || fail "Alt+F4 saved no settings file"
grep -a 'Modus=0' "$ini" >/dev/null || { cat -A "$ini" >&2; fail "the settings file lacks Ctrl+U's change"; }
echo "e2e wayland_x11: passed"

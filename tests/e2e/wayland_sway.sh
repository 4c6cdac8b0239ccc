#!/usr/bin/env bash
# The game on sway (wlroots), headless, played through the compositor's own seat: Qt picks
# Wayland although an X display is there too, a press places a ring and the computer answers,
# a refused press brings the "Fehler" box over the game, the About box is a child of the game's
# window and comes to the front again with the keyboard on Ctrl+P after the board buried it, a
# game played to its end raises the tally in KRK.Ini, and Alt+F4 saves and ends.
source "$(dirname "$0")/lib.sh"

start_xvfb
start_sway
start_sway_game
sway_wait_window Krakelino
main=$(sway_toplevel_id Krakelino)
[ -n "$main" ] || fail "the game's window is no Wayland toplevel"
xdotool search --name '^Krakelino$' >/dev/null 2>&1 && fail "the game opened an X window instead of a Wayland one"

sway_find_board
[ "$(sway_board)" = "........." ] || fail "a bare board expected, saw $(sway_board)"
sway_wait_focus Krakelino

sway_press 5
b=$(sway_board)
[ "${b:4:1}" = O ] || fail "ring expected in the centre, saw $b"
[ "$(count "$b" 123)" = 1 ] || fail "one computer stone expected, saw $b"

# A refused press: the box is the game's child, takes the keyboard, and Enter closes it.
for i in 1 2 3 4 5 6 7 8 9; do case ${b:i-1:1} in [123]) taken=$i ;; esac; done
sway_press "$taken" "$b"
sway_wait_window Fehler
sway_child_of Fehler "$main" ||
  fail "the Fehler box is not a child of the game's window"
sway_wait_focus Fehler
sway_input key Return
sway_wait_gone Fehler
[ "$(sway_board)" = "$b" ] || fail "the refused press changed the board: $b -> $(sway_board)"

sway_wait_focus Krakelino
sway_input key ctrl+u    # Ugu Ugu off, to be saved
sway_input key ctrl+p
sway_wait_window "Über Krakelino..."
sway_child_of "Über Krakelino..." "$main" ||
  fail "the About box is not a child of the game's window"
sway_wait_focus "Über Krakelino..."
# A press on a free cell of the board beside the box: the board takes the keyboard and comes
# in front of the box. Ctrl+P then brings the box to the front again, with the keyboard.
read -r bx by <<<"$SWAY_BOARD"
read -r ax ay aw ah <<<"$(sway_rect "Über Krakelino...")"
px="" py=""
for i in 1 2 3 7 8 9; do
  x=$((bx + 50 + 100 * ((i - 1) % 3))) y=$((by + (i < 7 ? 12 : 288)))
  if [ "${b:i-1:1}" = . ] && { [ "$y" -lt "$ay" ] || [ "$y" -ge $((ay + ah)) ]; }; then px=$x py=$y; break; fi
done
[ -n "$px" ] || fail "no free cell of $b shows beside the About box at $ax $ay ${aw}x$ah"
sway_input move "$px" "$py"
sway_input click left
sway_input move 1023 767
sway_wait_focus Krakelino
wait_until 30 sway_in_front Krakelino || fail "the board took the keyboard but stays behind the About box"
sway_input key ctrl+p
sway_wait_focus "Über Krakelino..."
wait_until 30 sway_in_front "Über Krakelino..." || fail "Ctrl+P handed the About box the keyboard behind the board"
sway_input key Return
sway_wait_gone "Über Krakelino..."

# The game played on to its end on the first free cell: the result box, then the tally saved.
sway_play_until_result
result=$RESULT
case $result in
"Rudi Ratlos!") key=Siege_Spieler ;;
"Krakelino!") key=Siege_KRK ;;
*) key=Unentschieden ;;
esac
# Saved in the background before the box opens: waited for on the file, with a wide bound.
counted_once() { [ -f "$INI" ] && [ "$(ini_value "$1")" = 1 ]; }
wait_until 30 counted_once "$key" || fail "after '$result' KRK.Ini lacks $key=1: $(ini_text)"
sway_input key Return
sway_wait_gone "$result"

sway_wait_focus Krakelino
sway_input key alt+F4
wait_exit
rc=0
wait "$GAME_PID" || rc=$?
[ "$rc" = 0 ] || fail "Alt+F4 should end the game with 0, it ended with $rc"
[ "$(ini_value Modus)" = 0 ] || { cat -A "$INI" >&2; fail "the settings file lacks Ctrl+U's change"; }
[ "$(ini_games)" = 1 ] || { cat -A "$INI" >&2; fail "the settings file should hold the one game played"; }
echo "e2e wayland_sway: passed ($result)"

#!/usr/bin/env bash
# The popup menu as a player uses it: right click, access keys, the name box, the language,
# the mode, who starts, the About box, and the End command; then what KRK.Ini holds.
source "$(dirname "$0")/lib.sh"
start_x
start_game

# Opens the popup menu with a right click and chooses by the keys given.
menu() {
  open_menu
  xdotool key "$@"
  wait_menu_gone
}

menu u                                  # Ugu Ugu-Modus off
menu n n Return                         # "&Neues Spiel" and "Deinen &Name" share their key: the second
box=$(wait_window "Dein Name...")
xdotool type --delay 20 "Anna"          # the preset name is selected, so typing replaces it
xdotool key Return
wait_gone "Dein Name..."
menu g                                  # Englisch
menu y                                  # Give your name...: the captions are English now
box=$(wait_window "Your Name...")
xdotool key Escape
wait_gone "Your Name..."
menu a                                  # About the program
box=$(wait_window "About Krakelino...")
# The box stays above the game while the game goes on under it: it is the game window's
# dialog, and with the box laid over the board a click on the board's uncovered corner plays
# there, the computer answers, and the box is still shown and still above the board.
[ "$(xprop -id "$box" WM_TRANSIENT_FOR)" = "WM_TRANSIENT_FOR(WINDOW): window id # $(printf '0x%x' "$MAIN")" ] ||
  fail "the About box is not the game window's dialog: $(xprop -id "$box" WM_TRANSIENT_FOR)"
read -r bx by < <(xdotool getwindowgeometry --shell "$MAIN" | awk -F= '/^X=/ { x = $2 } /^Y=/ { y = $2 } END { print x, y }')
before=$(xdotool getwindowgeometry --shell "$box")
# Whether the box has left the place it had.
moved() { [ "$(xdotool getwindowgeometry --shell "$box")" != "$before" ]; }
xdotool windowmove "$box" $((bx + 20)) $((by + 20))
wait_until 30 moved || fail "the About box could not be laid over the board"
xdotool mousemove --window "$MAIN" 290 290 click 1
# The click went to the board's window and the window manager has handled it: the board has
# the keyboard. Only then is the order of the windows looked at.
board_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$MAIN" ]; }
wait_until 30 board_active || fail "the click on the board did not activate it"
# The board's window and the About box, bottom to top.
order() {
  stack=$(xprop -root _NET_CLIENT_LIST_STACKING)
  stack=${stack#*# }
  tr -d ' ' <<<"$stack" | tr ',' '\n' | grep -nx -e "$(printf '0x%x' "$MAIN")" -e "$(printf '0x%x' "$box")" | cut -d: -f2 | tr '\n' ' '
}
box_above() {
  [ "$(order)" = "$(printf '0x%x 0x%x ' "$MAIN" "$box")" ] ||
    fail "the board came in front of the About box: $(xprop -root _NET_CLIENT_LIST_STACKING)"
  xwininfo -id "$box" | grep -q 'Map State: IsViewable' || fail "the About box went away with the click on the board"
}
box_above
# The box, still open, is moved off the board so that the whole board can be read.
before=$(xdotool getwindowgeometry --shell "$box")
xdotool windowmove "$box" $((bx + 360)) "$by"
wait_until 30 moved || fail "the About box could not be moved off the board"
b=$(board_like '^[.O]*[123][.O]*O$')
[ "${b:8:1}" = O ] || fail "the click on the board beside the About box placed no ring: $b"
[ "$(count "$b" 123)" = 1 ] || fail "the computer did not answer with the About box open: $b"
box_above
menu a                                  # About on the shown box brings it to the front again
xdotool key Return
wait_gone "About Krakelino..."
menu k                                  # Krakelino start: the computer opens at once
b=$(board_like '^[^123]*[123][^123]*$')
[ "$(count "$b" 123)" = 1 ] || fail "the computer's opening stone expected, saw $b"
menu e e Return                         # "&English" and "&End" share their key: the second is End
wait_exit

[ -f "$INI" ] || fail "no settings file written"
expected=$(printf '[Config]\r\nStart=1\r\nModus=0\r\nSprache=30\r\n\r\n[Stand]\r\nSpieler_Name=Anna\r\nSiege_KRK=0\r\nSiege_Spieler=0\r\nUnentschieden=0\r\n')
[ "$(cat "$INI")" = "$expected" ] || { cat -A "$INI" >&2; fail "settings file holds something else"; }
echo "e2e menu: passed"

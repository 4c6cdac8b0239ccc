#!/usr/bin/env bash
# Held keys as a player holds them: Enter held down to close the "Fehler" box and a result
# message. The X server repeats a held key; none of the repeats may reach the board.
source "$(dirname "$0")/lib.sh"
start_x
start_game

# Holds key $1 down for $2 seconds, as a player does: the X server repeats it meanwhile.
hold() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

# Fails if a window titled $1 shows once the game has handled every repeat.
stays_away() {
  caught_up
  ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || fail "$2"
}

click_cell 5
b=$(board)
[ "${b:4:1}" = O ] || fail "ring expected in the centre, saw $b"
for i in 1 2 3 4 5 6 7 8 9; do case ${b:i-1:1} in [123]) taken=$i ;; esac; done

click_cell "$taken"
wait_window Fehler >/dev/null
hold Return 1.5
wait_gone Fehler
stays_away Fehler "a new Fehler box opened after Enter was held in the last one"
[ "$(board)" = "$b" ] || fail "the repeats of Enter held in the Fehler box changed the board: $b -> $(board)"

# The same for a result message: the fresh board stays empty.
play_until_result "Rudi Ratlos!" "Krakelino!" "Tja, tja..."
hold Return 1.5
wait_gone "$RESULT"
stays_away Fehler "a Fehler box opened after Enter was held in the result message"
[ "$(board)" = "........." ] || fail "the repeats of Enter held in '$RESULT' played on the fresh board: $(board)"

# Held on the board itself, Enter shows the mark and places once.
xdotool windowactivate --sync "$MAIN"
hold Return 1.5
caught_up
[ "$(board)" = "........." ] || fail "Enter held on the bare board placed: $(board)"
xdotool key Return
b=$(board_like '^....O....$')
[ "${b:4:1}" = O ] && [ "$(count "$b" 123)" = 1 ] || fail "Enter on the mark should place once in the centre: $b"

xdotool key alt+F4
wait_exit
echo "e2e keys: passed"

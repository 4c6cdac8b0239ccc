#!/usr/bin/env bash
# A player's first game: a ring where clicked, the computer's answer, a refused press on an
# occupied cell, a double click as two presses, a whole game to its result message, a fresh
# board after it, and the number pad.
source "$(dirname "$0")/lib.sh"
start_x
start_game

b=$(board)
[ "$b" = "........." ] || fail "fresh board expected, saw $b"

click_cell 5
b=$(board)
[ "${b:4:1}" = O ] || fail "ring expected in the centre, saw $b"
[ "$(count "$b" 123)" = 1 ] || fail "one computer stone expected, saw $b"

# Press on the computer's stone: refused, nothing changes.
for i in 1 2 3 4 5 6 7 8 9; do case ${b:i-1:1} in [123]) taken=$i ;; esac; done
click_cell "$taken"
box=$(wait_window Fehler)
# In the middle of the screen, frame and all (to a pixel).
# Whether the window manager has framed the box: it sets the frame's extents once it has.
framed() { [[ $(xprop -id "$box" _NET_FRAME_EXTENTS) == *=* ]]; }
wait_until 30 framed || true
read -r fl fr ft fb < <(xprop -id "$box" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
read -r cx cy cw ch < <(xwininfo -id "$box" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
  /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')
dx=$((2 * (cx - fl) + cw + fl + fr - 1024)) dy=$((2 * (cy - ft) + ch + ft + fb - 768))
[ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] ||
  fail "the Fehler box is not centred on the screen: frame off by $dx/2, $dy/2 px"
xdotool key Return
wait_gone Fehler
[ "$(board)" = "$b" ] || fail "a refused press changed the board"

# A double click on a free cell is two presses: a ring and the answer, then a refusal.
free=$(expr index "$b" .)
c=$((free - 1))
xdotool mousemove --window "$MAIN" $((50 + 100 * (c % 3))) $((50 + 100 * (c / 3))) click --repeat 2 --delay 80 1
wait_window Fehler >/dev/null
xdotool key Return
wait_gone Fehler
b2=$(board)
[ "${b2:free-1:1}" = O ] || fail "a ring expected on cell $free after the double click, saw $b2"
[ "$(count "$b2" 123)" = 2 ] || fail "one more computer stone expected after the double click, saw $b2"

# Play on the first free cell until the game ends in one of the three result messages.
play_to_result "Rudi Ratlos!" "Krakelino!" "Tja, tja..."
result=$RESULT
b=$(board)
[ "$b" = "........." ] || fail "a fresh board expected after '$result', saw $b"

# The number pad as it comes here, Num Lock off: its 7 places in the top left cell.
xdotool windowactivate --sync "$MAIN" key KP_Home
b=$(board_like '^O')
[ "${b:0:1}" = O ] || fail "a ring expected top left after the pad's 7, saw $b"

xdotool windowactivate --sync "$MAIN" key alt+F4
wait_exit
echo "e2e play: passed (ended with '$result')"

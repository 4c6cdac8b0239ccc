#!/usr/bin/env bash
# The game's boxes under openbox, at the scale QT_SCALE_FACTOR gives (1 unless set): the About
# box, buried by a click on the board where a window manager lets it be, comes to the front
# with the keyboard on Ctrl+P; the result box opens beside the game's window, its frame clear
# of the window's and a few pixels off it. The computer takes the first free cell
# (krakelino_first_choice): rings in 1, then 5 and 9, win the diagonal.
source "$(dirname "$0")/lib.sh"
SCALE=${QT_SCALE_FACTOR:-1}
start_x
"$GAME" >"$WORK/game.log" 2>&1 &
GAME_PID=$!
PIDS+=($GAME_PID)
MAIN=$(wait_window Krakelino)
wait_until 30 main_active || fail "the game's window did not take the keyboard"

# The window's frame as "left top right bottom" on the screen, in the screen's pixels: the
# client's place and size with the frame's extents that openbox sets on it.
frame_of() {
  local x y w h l r t b
  read -r x y < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
  read -r w h < <(xwininfo -id "$1" | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w, h}')
  IFS=', ' read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //')
  echo "$((x - l)) $((y - t)) $((x + w + r - 1)) $((y + h + b - 1))"
}
# Whether window $1 has the keyboard.
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# Whether window $1 is stacked above window $2 (openbox's stacking list runs bottom to top).
above() {
  local list
  list=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
  local i=0 pos1=-1 pos2=-1 w
  for w in $list; do
    [ $((w)) = "$1" ] && pos1=$i
    [ $((w)) = "$2" ] && pos2=$i
    i=$((i + 1))
  done
  [ "$pos1" -ge 0 ] && [ "$pos2" -ge 0 ] && [ "$pos1" -gt "$pos2" ]
}
# A press of the left button on cell $1 of the board.
press_cell() {
  local c=$(($1 - 1))
  xdotool mousemove --window "$MAIN" $((SCALE * (50 + 100 * (c % 3)))) $((SCALE * (50 + 100 * (c / 3)))) click 1
}

xdotool key ctrl+u    # the computer's plain mode: it takes the first free cell
xdotool key ctrl+p
about=$(wait_window "Über Krakelino...")
wait_until 30 active_is "$about" || fail "the About box did not take the keyboard"
# The board played, the box left open: the keyboard goes to the game.
press_cell 1
wait_until 30 active_is "$MAIN" || fail "the press on the board left the keyboard with the About box"
xdotool key ctrl+p
wait_until 30 active_is "$about" || fail "Ctrl+P did not hand the shown About box the keyboard"
wait_until 30 above "$about" "$MAIN" || fail "the About box with the keyboard is not in front of the board"
xdotool key Return
wait_gone "Über Krakelino..."
wait_until 30 active_is "$MAIN" || fail "the game did not get the keyboard back from the About box"

xdotool key 5 9
box=$(wait_window "Rudi Ratlos!")
# Where the box has settled: two looks in a row agree.
settled_frame() {
  FRAME_NOW=$(frame_of "$box" 2>/dev/null || true)
  [ -n "$FRAME_NOW" ] && [ "$FRAME_NOW" = "${FRAME_LAST:-}" ] && return 0
  FRAME_LAST=$FRAME_NOW
  return 1
}
wait_until 30 settled_frame || fail "the result box did not settle: $FRAME_NOW"
read -r bl bt br bb <<<"$FRAME_NOW"
read -r ml mt mr mb < <(frame_of "$MAIN")
# Clear of the game's frame, on one of its sides, within a few pixels of it and alongside it.
gap=-1
if [ "$bl" -gt "$mr" ]; then gap=$((bl - mr - 1)); along=$((bt <= mb && bb >= mt))
elif [ "$br" -lt "$ml" ]; then gap=$((ml - br - 1)); along=$((bt <= mb && bb >= mt))
elif [ "$bt" -gt "$mb" ]; then gap=$((bt - mb - 1)); along=$((bl <= mr && br >= ml))
elif [ "$bb" -lt "$mt" ]; then gap=$((mt - bb - 1)); along=$((bl <= mr && br >= ml))
fi
[ "$gap" -ge 0 ] || fail "the result box ($FRAME_NOW) lies over the game's window ($ml $mt $mr $mb)"
[ "$gap" -le $((20 * SCALE)) ] && [ "$along" = 1 ] ||
  fail "the result box ($FRAME_NOW) is not beside the game's window ($ml $mt $mr $mb): $gap pixels off"
xdotool key Return
wait_gone "Rudi Ratlos!"
close_game_quietly
echo "e2e boxes (scale $SCALE): passed"

#!/usr/bin/env bash
# A game's last stone is on the screen before its result box comes, in every game: a win of the
# player, a win of the computer (with the player's stone just before it) and a draw, first with
# the disk quiet, then with another program writing and syncing a file of its own on the same
# disk, which holds up the box by the tally's wait. stone_watch sees the X server's damage
# events on the game's window and the making of the box's window in the order the server carried
# them out; as soon as it sees the box's window made, it stops the game and reads the window's
# pixels back from the screen. A box's window is made in the step that maps it, so a stone drawn
# before that is on the screen before the box maps, under any window manager.
source "$(dirname "$0")/lib.sh"
WATCH=${STONE_WATCH:?path of stone_watch}
# The computer plays the first free cell (the plain mode), the player starts.
write_ini '[Config]' Start=0 Modus=0

start_x
start_game
rm -f "$WORK/watch.in"
mkfifo "$WORK/watch.in"
"$WATCH" "$MAIN" "$GAME_PID" "$WORK/atmap" <"$WORK/watch.in" >"$WORK/watch.out" 2>"$WORK/watch.log" &
PIDS+=($!)
exec 9>"$WORK/watch.in"
wait_until 30 grep -qx ready "$WORK/watch.out" || fail "stone_watch did not start: $(cat "$WORK/watch.log")"

lines() { wc -l <"$WORK/watch.out"; }
has_lines() { [ "$(lines)" -ge "$1" ]; }
board_empty() { [ "$(board)" = ......... ]; }

# Plays the cells $3... and checks the game's end at the last one: $1 is the board the screen
# must show when the box comes, $2 the cells of the stones that the last press brings.
play_game() {
  local want=$1 fresh=$2 cell n line shot atmap damaged i box
  shift 2
  for cell in "$@"; do
    n=$(lines)
    echo arm >&9
    wait_until 30 has_lines $((n + 1)) || fail "stone_watch did not arm"
    [ "$(tail -n1 "$WORK/watch.out")" = armed ] || fail "stone_watch: $(tail -n1 "$WORK/watch.out")"
    click_cell "$cell"
  done
  wait_until 30 has_lines $((n + 2)) || fail "no box came after the press on cell $cell"
  line=$(tail -n1 "$WORK/watch.out")
  [[ $line =~ ^box\ [0-9]+\ damaged=([-0-9]+)\ shot=(.+)$ ]] || fail "stone_watch: $line"
  shot=${BASH_REMATCH[2]}
  damaged=${BASH_REMATCH[1]}
  atmap=$("$READER" "$shot") || fail "no reading of the screen as the box came: $line"
  # Every stone the last press brought shows, and was drawn before the box came. The game stops
  # as soon as the box's window is made, but on a busy machine the window manager may have mapped
  # the box by the time the screen is read: then it hides cells of the upper rows ('?'); the
  # games end on the bottom row, which it leaves clear.
  for i in $(seq 0 8); do
    [ "${atmap:$i:1}" = '?' ] || [ "${atmap:$i:1}" = "${want:$i:1}" ] ||
      fail "as the box came the screen showed $atmap, not $want ($line)"
  done
  for cell in $(echo "$fresh" | grep -o .); do
    [ "${atmap:$((cell - 1)):1}" = "${want:$((cell - 1)):1}" ] ||
      fail "as the box came cell $cell showed no stone: $atmap ($line)"
    [[ $damaged == *$cell* ]] || fail "the stone on cell $cell was drawn only after the box came ($line)"
  done
  wait_until 30 box_shows || fail "the box did not show"
  box=$(xdotool search --onlyvisible --pid "$GAME_PID" | grep -vx "$MAIN" | head -n1)
  xdotool windowactivate --sync "$box" key Return
  wait_until 30 board_empty || fail "the board was not cleared after the box: $(board)"
}

# The player's diagonal 3-5-7 (last stone on 7), the computer's diagonal 3-5-7 (its stone on 7
# right after the player's on 8), and a draw (last stone on 9): every game ends on the bottom row.
games() {
  play_game 11O.O.O.. 7 5 3 7
  play_game O11O1O1O. 78 1 4 6 8
  play_game 1O11OOO1O 9 5 2 7 6 9
}

games
echo "quiet disk: every last stone was on the screen before its box"
# 4 MiB written and synced, again and again, beside KRK.Ini's folder.
python3 "$(dirname "$0")/../../bench/sync_loop.py" "$XDG_CONFIG_HOME/other-file" &
PIDS+=($!)
games
echo "busy disk: every last stone was on the screen before its box"
close_game_quietly
echo "e2e stone_first: passed"

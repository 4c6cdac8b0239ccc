#!/usr/bin/env bash
# Nothing the player did is lost, however the run ends: after one finished game and one menu
# change (Ctrl+U) KRK.Ini holds the raised tally and the change, whole, with the lines written by
# hand kept, whether then the X server is killed, the game gets kill -9, or the Wayland
# compositor (sway, played through its own seat) is killed. The saves happen in the
# background during play: the test waits for them on the file's contents.
source "$(dirname "$0")/lib.sh"
# The file as each case starts with it, with lines of the player's own that the game keeps.
write_initial() {
  write_ini '; written by hand' '[Config]' Start=0 Modus=1 '[Notizen]' frei=ja '[Stand]' Siege_KRK=3 \
    Siege_Spieler=4 Unentschieden=5
}

# The file holds all seven keys once each, in one piece, with 13 games and Modus $1.
holds() {
  [ -f "$INI" ] || return 1
  [ "$(ini_games)" = 13 ] && [ "$(ini_value Modus)" = "$1" ] || return 1
  local key
  for key in Start Modus Sprache Spieler_Name Siege_KRK Siege_Spieler Unentschieden; do
    [ "$(grep -ac "^$key=" "$INI")" = 1 ] || return 1
  done
  grep -aq '^; written by hand' "$INI" && grep -aq '^frei=ja' "$INI"
}

# Waits, with a bound that only catches a hang, until the file holds the game and the change.
wait_saved() {
  wait_until 60 holds 0 || fail "$1: KRK.Ini lacks the finished game or Ctrl+U's change: $(ini_text)"
}

# Waits, with a bound that only catches a hang, for the game to end; sets RC to its exit code.
wait_end() {
  wait_until 60 game_ended || fail "$1: the game is still running 60 s later"
  RC=0
  wait "$GAME_PID" || RC=$?
}

# The game's end as a player meets it: one line on standard error and the exit code $2.
ended_with_one_line() {
  [ "$RC" = "$2" ] || fail "$1: exit code $RC, not $2; $(cat "$WORK/game.log")"
  local lines
  lines=$(grep -c . "$WORK/game.log" || true)
  # Qt's Wayland platform can end the process before its line is written: one line at most.
  [ "$lines" -le 1 ] || fail "$1: $lines lines on standard error, not one: $(cat "$WORK/game.log")"
}

play_and_change() {
  xdotool windowactivate --sync "$MAIN" key ctrl+u
  play_to_result "Rudi Ratlos!" "Krakelino!" "Tja, tja..."
}

# The X server's death comes last: a new X server after a killed one may take its number.
# ---- (4) The Wayland compositor goes away -------------------------------------------------------
write_initial
start_sway
start_sway_game
sway_wait_window Krakelino
sway_find_board
[ "$(sway_board)" = "........." ] || fail "Wayland: a bare board expected, saw $(sway_board)"
sway_wait_focus Krakelino
sway_input key ctrl+u
sway_play_until_result
sway_input key Return
sway_wait_gone "$RESULT"
wait_saved "before sway went"
kill -9 "$SWAY_PID"
wait_end "sway killed"
ended_with_one_line "sway killed" 1
holds 0 || fail "sway killed: KRK.Ini is not whole: $(ini_text)"

# ---- (2) kill -9, as the OOM killer sends it ----------------------------------------------------
write_initial
start_x
start_game
play_and_change
wait_saved "before kill -9"
kill -9 "$GAME_PID"
wait_end "kill -9"
[ "$RC" = 137 ] || fail "kill -9: exit code $RC"
holds 0 || fail "kill -9: KRK.Ini is not whole: $(ini_text)"
leftovers=$(ls -A "$INI_DIR")
[ "$leftovers" = KRK.Ini ] || fail "kill -9: left in the folder: $leftovers"

# ---- (1) The X server goes away -----------------------------------------------------------------
write_initial
start_x
xvfb=${PIDS[-2]}  # start_x started Xvfb, then openbox
start_game
play_and_change
wait_saved "before the X server went"
kill -9 "$xvfb"
wait_end "X server killed"
ended_with_one_line "X server killed" 1
grep -q "X11 connection broke" "$WORK/game.log" || fail "X server killed: $(cat "$WORK/game.log")"
holds 0 || fail "X server killed: KRK.Ini is not whole: $(ini_text)"

echo "e2e hostile_end: passed"

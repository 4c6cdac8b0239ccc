#!/usr/bin/env bash
# A sound server that stops answering (SIGSTOP) never holds up the game nor keeps it alive: the
# game goes on, the close saves, the window goes and the process ends, whether the server froze
# with the game's stream open (a win sounding) or before the game asked it for one.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse.sh"
start_pulse
start_x

# Closes the game with Alt+F4 and waits for its end, with a bound that only catches a hang.
# Sets ENDED_IN to the seconds from the key to the end.
close_and_wait() {
  local t0 t1 rc
  t0=$(date +%s%N)
  xdotool windowactivate --sync "$MAIN" key alt+F4
  WAIT_STEP=0.025 wait_until 30 game_ended || fail "the game is still running 30 s after Alt+F4 ($1)"
  t1=$(date +%s%N)
  rc=0
  wait "$GAME_PID" || rc=$?
  [ $rc = 0 ] || fail "the game ended with $rc ($1)"
  ENDED_IN=$(awk -v n=$((t1 - t0)) 'BEGIN { printf "%.2f", n / 1e9 }')
}

# Closes the result box; the game goes on and takes a key.
go_on() {
  xdotool key Return
  wait_gone "$RESULT"
  xdotool windowactivate --sync "$MAIN" key ctrl+u  # a change for the close to save
}

# ---- Frozen with the game's stream open --------------------------------------------------------
write_plain_settings
start_game
start_watch 'kill -STOP "$PULSE_PID"'
play_to_win
wait_seen "the win"
stop_watch
go_on
close_and_wait "stream open"
[ "$(ini_value Modus)" = 1 ] || fail "the close did not save the mode (stream open): Modus=$(ini_value Modus)"
open_time=$ENDED_IN
kill -CONT "$PULSE_PID"

# ---- Frozen before the game asks it for a stream: the sound is left connecting -------------
write_plain_settings
kill -STOP "$PULSE_PID"
start_game
play_to_win
go_on
close_and_wait "still opening"
[ "$(ini_value Modus)" = 1 ] || fail "the close did not save the mode (still opening): Modus=$(ini_value Modus)"
kill -CONT "$PULSE_PID"
pactl info >/dev/null || fail "the sound server does not answer once resumed"

echo "e2e frozen_sound: passed (ended ${open_time} s and ${ENDED_IN} s after Alt+F4)"

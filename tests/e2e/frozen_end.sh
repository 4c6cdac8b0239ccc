#!/usr/bin/env bash
# A display that stops answering once the game has shown cannot keep it from a session's end:
# after a game played, with the X server or sway frozen (SIGSTOP), SIGTERM, SIGHUP or SIGINT
# ends the game within 5 s, with exit code 0 and KRK.Ini holding every game. A second signal
# 20 to 100 ms after the first, while the window is torn down, changes nothing: the end keeps
# its code. ROUNDS sets how many games each display plays (10).
source "$(dirname "$0")/lib.sh"
rounds=${ROUNDS:-10}
signals=(TERM HUP INT)

# Sends SIG$2 ($1 says in which case) and, when $3 is given, a SIGTERM $3 ms later; then polls
# for the end, bounded by the 5 s the end may take; the time it took is printed.
end_by() {
  local at=$1 signal=$2 second=${3:-} rc=0 sent took
  game_ended && fail "$at: the game ended before the signal: $(cat "$WORK/game.log")"
  sent=${EPOCHREALTIME/./}
  kill -"$signal" "$GAME_PID"
  if [ -n "$second" ]; then
    sleep "$(printf '0.%03d' "$second")"
    kill -TERM "$GAME_PID" 2>/dev/null || true
  fi
  wait_until 5 game_ended || fail "$at: the game is still running 5 s after SIG$signal"
  took=$(((${EPOCHREALTIME/./} - sent) / 1000))
  wait "$GAME_PID" || rc=$?
  [ "$rc" = 0 ] || fail "$at: exit code $rc, not 0: $(cat "$WORK/game.log")"
  echo "$at: gone $took ms after SIG$signal${second:+ and SIGTERM $second ms later}"
}

# Waits, with a bound that only catches a hang, until KRK.Ini counts $1 games.
wait_games() {
  wait_until 30 eval '[ "$(ini_games)" = '"$1"' ]' || fail "$2: KRK.Ini does not count $1 games: $(ini_text)"
}

# A delay of 20 to 100 ms for the second signal.
second_delay() { echo $((20 + RANDOM % 81)); }

# ---- The X server frozen ---------------------------------------------------------------------
write_ini '[Config]' Start=0 Modus=1 '[Stand]' Siege_KRK=0 Siege_Spieler=0 Unentschieden=0
start_x
xvfb=${PIDS[-2]}  # start_x started Xvfb, then openbox
for round in $(seq "$rounds"); do
  at="X frozen, round $round of $rounds"
  start_game
  # Half the rounds with the result box still open, half with the board alone.
  if [ $((round % 2)) = 1 ]; then
    play_to_result "Rudi Ratlos!" "Krakelino!" "Tja, tja..."
  else
    play_until_result "Rudi Ratlos!" "Krakelino!" "Tja, tja..."
  fi
  wait_games "$round" "$at"
  kill -STOP "$xvfb"
  end_by "$at" "${signals[round % 3]}" "$([ $((round % 2)) = 0 ] && second_delay)"
  kill -CONT "$xvfb"
  [ "$(ini_games)" = "$round" ] || fail "$at: KRK.Ini lost a game: $(ini_text)"
  wait_gone Krakelino
done

# ---- A second signal while the window is torn down, the display answering ----------------------
at="a second signal"
start_game
play_to_result "Rudi Ratlos!" "Krakelino!" "Tja, tja..."
wait_games $((rounds + 1)) "$at"
end_by "$at" TERM "$(second_delay)"
[ ! -s "$WORK/game.log" ] || fail "$at: the game said: $(cat "$WORK/game.log")"
kill "$xvfb"
wait "$xvfb" 2>/dev/null || true
unset DISPLAY

# ---- sway frozen -----------------------------------------------------------------------------------
write_ini '[Config]' Start=0 Modus=1 '[Stand]' Siege_KRK=0 Siege_Spieler=0 Unentschieden=0
start_sway
for round in $(seq "$rounds"); do
  at="sway frozen, round $round of $rounds"
  start_sway_game
  sway_wait_window Krakelino
  sway_find_board
  sway_wait_focus Krakelino
  sway_play_until_result
  wait_games "$round" "$at"
  kill -STOP "$SWAY_PID"
  end_by "$at" "${signals[round % 3]}" "$([ $((round % 2)) = 0 ] && second_delay)"
  kill -CONT "$SWAY_PID"
  [ "$(ini_games)" = "$round" ] || fail "$at: KRK.Ini lost a game: $(ini_text)"
  sway_wait_gone "$RESULT"
done
echo "e2e frozen_end: passed"

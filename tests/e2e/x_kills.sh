#!/usr/bin/env bash
# The X server killed after a finished game, time after time: the game ends each time with
# exit code 1 and at most one line on standard error, leaves no process of its own behind, and
# KRK.Ini holds every game's tally. ROUNDS sets how many times (20).
source "$(dirname "$0")/lib.sh"
rounds=${ROUNDS:-20}

# Waits, with a bound that only catches a hang, until KRK.Ini counts $1 games.
wait_games() {
  wait_until 30 counts "$1" || fail "$2: KRK.Ini does not count $1 games: $(ini_text)"
}
counts() { [ -f "$INI" ] && [ "$(ini_games)" = "$1" ]; }

# Every process started with the mark $1 in its environment, the game's children and theirs
# included, however far from the game they have gone since.
marked() {
  grep -lxzF "KRK_X_KILLS_RUN=$1" /proc/[0-9]*/environ 2>/dev/null | sed 's|^/proc/\([0-9]*\)/.*|\1|' || true
}
# Whether nothing started with the mark $1 is left; sets LEFT to what is.
none_left() {
  LEFT=$(marked "$1")
  [ -z "$LEFT" ]
}

for round in $(seq "$rounds"); do
  at="round $round of $rounds"
  start_x
  xvfb=${PIDS[-2]}  # start_x started Xvfb, then openbox
  mark=$WORK/$round
  export KRK_X_KILLS_RUN=$mark
  start_game
  unset KRK_X_KILLS_RUN
  play_to_result "Rudi Ratlos!" "Krakelino!" "Tja, tja..."
  wait_games "$round" "$at"
  kill -9 "$xvfb"
  killed=$(date +%s%N)
  wait_until 60 game_ended || fail "$at: the game still runs 60 s after the X server was killed: $(cat "$WORK/game.log")"
  gone=$(( ($(date +%s%N) - killed) / 1000000 ))
  rc=0
  wait "$GAME_PID" || rc=$?
  [ "$rc" = 1 ] || fail "$at: exit code $rc, not 1: $(cat "$WORK/game.log")"
  lines=$(grep -c . "$WORK/game.log" || true)
  [ "$lines" -le 1 ] || fail "$at: $lines lines on standard error: $(cat "$WORK/game.log")"
  # What the game started may still be on its way out: gone within the bound.
  wait_until 30 none_left "$mark" || fail "$at: left running: $(ps -o pid=,args= -p "${LEFT//$'\n'/,}" 2>/dev/null)"
  [ "$(ini_games)" = "$round" ] || fail "$at: KRK.Ini lost the game: $(ini_text)"
  echo "$at: the game gone about $gone ms after the X server${lines:+, $lines line(s) on standard error}"
  # The window manager goes with its X server; waited for, so that none piles up.
  wm=${PIDS[-2]}
  wait_until 30 not kill -0 "$wm" 2>/dev/null || true
done
echo "e2e x_kills: passed"

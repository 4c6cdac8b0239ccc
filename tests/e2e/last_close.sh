#!/usr/bin/env bash
# Two runs of the game on one KRK.Ini: the run closed last decides all seven keys, both ways
# round, also when it changed nothing itself while the other run changed and saved; and a
# KRK.Ini removed while the game runs is written again at the close.
source "$(dirname "$0")/lib.sh"
keys=(Start Modus Sprache Spieler_Name Siege_KRK Siege_Spieler Unentschieden)
# What the two runs load: each of the seven keys differs between them.
first=(Start=0 Modus=1 Sprache=0 Spieler_Name=Anna Siege_KRK=1 Siege_Spieler=2 Unentschieden=3)
second=(Start=1 Modus=0 Sprache=30 Spieler_Name=Berta Siege_KRK=4 Siege_Spieler=5 Unentschieden=6)

# The file's seven keys on one line, as "key=value" in the table's order.
seven() {
  local key out=()
  for key in "${keys[@]}"; do out+=("$key=$(ini_value "$key" '?')"); done
  echo "${out[*]}"
}

# Writes the file with the keys "$@" in their two sections.
write_seven() {
  write_ini '[Config]' "${@:1:3}" '[Stand]' "${@:4}"
}

# Starts a run on the file as it is; sets RUN_PID and RUN_WINDOW.
start_run() {
  "$GAME" >>"$WORK/game.log" 2>&1 &
  RUN_PID=$!
  PIDS+=($RUN_PID)
  wait_until 60 run_window_shows "$RUN_PID" || fail "run $RUN_PID shows no window"
}
run_window_shows() {
  RUN_WINDOW=$(xdotool search --all --onlyvisible --pid "$1" --name '^Krakelino$' 2>/dev/null | head -n1 || true)
  [ -n "$RUN_WINDOW" ]
}

# Whether the window $1 has the keyboard.
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# Presses the keys "${@:2}" in the window $1, once it has the keyboard.
press_in() {
  xdotool windowactivate --sync "$1"
  wait_until 30 active_is "$1" || fail "the window $1 did not take the keyboard"
  xdotool key "${@:2}"
}

# Closes the run $1 (its window $2) with Alt+F4 and waits for it to end with exit code 0.
close_run() {
  local rc=0
  press_in "$2" alt+F4
  wait_until 60 not kill -0 "$1" 2>/dev/null || fail "run $1 did not end after Alt+F4"
  wait "$1" || rc=$?
  [ "$rc" = 0 ] || fail "run $1 ended with $rc: $(cat "$WORK/game.log")"
}

# Whether the file's Modus is $1.
modus_is() { [ "$(ini_value Modus)" = "$1" ]; }

start_x
# Round 1: the second run switches "Ugu Ugu" (Ctrl+U), which is saved during play, and closes
# first; the first run, which changed nothing, closes last and decides. Round 2 the other way
# round: the first run switches and closes first, the second decides.
for round in 1 2; do
  write_seven "${first[@]}"
  start_run
  a_pid=$RUN_PID a_window=$RUN_WINDOW
  write_seven "${second[@]}"
  start_run
  b_pid=$RUN_PID b_window=$RUN_WINDOW
  if [ "$round" = 1 ]; then
    press_in "$b_window" ctrl+u
    wait_until 30 modus_is 1 || fail "round 1: the second run's Ctrl+U was not saved: $(seven)"
    close_run "$b_pid" "$b_window"
    close_run "$a_pid" "$a_window"
    want=${first[*]}
  else
    press_in "$a_window" ctrl+u
    wait_until 30 modus_is 0 || fail "round 2: the first run's Ctrl+U was not saved: $(seven)"
    close_run "$a_pid" "$a_window"
    close_run "$b_pid" "$b_window"
    want=${second[*]}
  fi
  [ "$(seven)" = "$want" ] || fail "round $round: the run closed last did not decide: $(seven), not $want"
  [ ! -s "$WORK/game.log" ] || fail "round $round: the game said: $(cat "$WORK/game.log")"
done

# A KRK.Ini removed while the game runs comes back at the close, with the run's seven.
write_seven "${first[@]}"
start_run
rm "$INI"
close_run "$RUN_PID" "$RUN_WINDOW"
[ -f "$INI" ] || fail "the removed KRK.Ini was not written again at the close"
[ "$(seven)" = "${first[*]}" ] || fail "the close wrote $(seven), not ${first[*]}"
echo "e2e last_close: passed"

#!/usr/bin/env bash
# A game whose result box has shown is in KRK.Ini, even when the game gets kill -9 the moment
# the box maps, and even while another program keeps writing and syncing a file of its own on
# the same disk, which makes every sync of the game's save wait behind it. Twenty games (ROUNDS
# sets how many), each in a run of its own that ends that way: KRK.Ini counts them all.
source "$(dirname "$0")/lib.sh"
rounds=${ROUNDS:-20}

# 4 MiB written and synced, again and again, beside KRK.Ini's folder.
python3 "$(dirname "$0")/../../bench/sync_loop.py" "$XDG_CONFIG_HOME/other-file" &
PIDS+=($!)

start_x
# A session bus of the test's own, which ends with it: without one, the game's libraries start
# one for the X display, and it outlives the killed game.
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$WORK/bus" >"$WORK/bus.log" 2>&1 &
PIDS+=($!)
wait_until 30 test -s "$WORK/bus" || fail "the session bus did not start: $(cat "$WORK/bus.log")"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/bus")

# One reading of the board, as board_once, with a bound on the picture: import waits for good
# when the window goes while it takes it, as the game's does when it is killed.
read_board() {
  timeout 20 import -window "$MAIN" "$WORK/shot.png" 2>/dev/null && "$READER" "$WORK/shot.png" 2>/dev/null
}

killed=$WORK/killed
# Whether the watcher below has killed the game as its result box showed.
box_killed() { [ -e "$killed" ]; }

for round in $(seq "$rounds"); do
  before=$(ini_games)
  rm -f "$killed"
  start_game
  # Ends the game with kill -9 as soon as a second window of it (the result box) is mapped;
  # the game is this shell's child and not yet waited for, so its number is still its own.
  # Between looks it waits 10 ms on a pipe that never speaks, which takes no process.
  (
    exec {quiet}<> <(:)
    while kill -0 "$GAME_PID" 2>/dev/null; do
      if [ "$(xdotool search --onlyvisible --pid "$GAME_PID" 2>/dev/null | wc -l)" -gt 1 ]; then
        kill -9 "$GAME_PID"
        : >"$killed"
        exit 0
      fi
      read -r -t 0.01 -u "$quiet" || true
    done
  ) &
  watcher=$!
  PIDS+=($watcher)

  # Plays the first free cell until the box has come and gone with its run; after each press,
  # waits for the box or for the board to settle on the answer with the game going on.
  b=$(settled read_board)
  for _ in 1 2 3 4 5; do
    [ -e "$killed" ] && break
    free=$(expr index "$b" .)
    [ "$free" -gt 0 ] || fail "round $round: no free cell and no result box: $b"
    c=$((free - 1))
    xdotool mousemove --window "$MAIN" $((50 + 100 * (c % 3))) $((50 + 100 * (c / 3))) click 1 2>/dev/null || true
    press_answered "$b" box_killed read_board ||
      fail "round $round: the press on cell $free brought neither an answer nor a result box"
    # Unless the box came, the board settled on the answer, which the last look read.
    box_killed || b=$ANSWER_LAST
  done
  [ -e "$killed" ] || fail "round $round: no result box after five presses"
  wait "$watcher" || true
  rc=0
  wait "$GAME_PID" || rc=$?
  [ "$rc" = 137 ] || fail "round $round: the game ended with $rc, not by kill -9: $(cat "$WORK/game.log")"
  after=$(ini_games)
  [ "$after" = $((before + 1)) ] ||
    fail "round $round: KRK.Ini counts $after games, not $((before + 1)): the game whose box showed was lost"
  echo "round $round: the game was killed as its box showed, and is in KRK.Ini (${SECONDS} s)"
done
echo "e2e result_box_kill: passed ($rounds games, each killed as its box showed, none lost)"

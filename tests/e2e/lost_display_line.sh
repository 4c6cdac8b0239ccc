#!/usr/bin/env bash
# A display that goes away ends the game with exit code 1 and exactly one line on standard
# error, at any moment once the window has shown: the X server killed as the "Fehler" box opens,
# sway or weston killed at a moment after the board has shown. Each kind is tried ROUNDS times (5); a tally of the
# rounds that did not end so is printed before the test fails.
source "$(dirname "$0")/lib.sh"
rounds=${ROUNDS:-5}
bad=()

# Waits, with a bound that only catches a hang, for the game to end after its display was
# killed in round $1; notes the round unless it ended with code 1 and one line.
check_end() {
  local rc=0 lines
  wait_until 60 game_ended || fail "$1: the game still runs 60 s after its display was killed"
  wait "$GAME_PID" || rc=$?
  lines=$(grep -c . "$WORK/game.log" || true)
  echo "$1: exit code $rc, $lines line(s): $(head -c 300 "$WORK/game.log" | tr '\n' '|')"
  [ "$rc" = 1 ] && [ "$lines" = 1 ] || bad+=("$1")
}

# A pause of 0 to $1 ms, so that the kill comes at another moment each round.
pause_up_to() { sleep "$(printf '0.%03d' $((RANDOM % ($1 + 1))))"; }

# ---- The X server, as the "Fehler" box opens ----------------------------------------------------
for round in $(seq "$rounds"); do
  start_x
  xvfb=${PIDS[-2]}  # start_x started Xvfb, then openbox
  start_game
  click_cell 5
  b=$(board)
  for i in 1 2 3 4 5 6 7 8 9; do case ${b:i-1:1} in [123]) taken=$i ;; esac; done
  c=$((taken - 1))
  xdotool mousemove --window "$MAIN" $((50 + 100 * (c % 3))) $((50 + 100 * (c / 3))) click 1
  pause_up_to 200
  kill -9 "$xvfb"
  wait "$xvfb" 2>/dev/null || true
  check_end "X server, round $round"
  wm=${PIDS[-2]}
  wait_until 30 eval '! kill -0 '"$wm"' 2>/dev/null' || true
done
unset DISPLAY

# ---- sway -------------------------------------------------------------------------------------------
for round in $(seq "$rounds"); do
  start_sway
  start_sway_game
  sway_wait_window Krakelino
  sway_find_board
  pause_up_to 300
  kill -9 "$SWAY_PID"
  wait "$SWAY_PID" 2>/dev/null || true
  check_end "sway, round $round"
  kill "$INPUT_PID" 2>/dev/null || true
  exec 8>&-
done

# ---- weston -----------------------------------------------------------------------------------------
for round in $(seq "$rounds"); do
  start_weston headless
  weston=${PIDS[-2]} debug=${PIDS[-1]}
  start_wayland_game
  # In a list: errexit would end the test at its first look that finds nothing yet.
  wait_toplevel Krakelino >/dev/null || fail "weston, round $round: no window"
  find_board weston_shot
  pause_up_to 300
  kill -9 "$weston"
  wait "$weston" 2>/dev/null || true
  check_end "weston, round $round"
  kill "$debug" 2>/dev/null || true
  rm -f "$XDG_RUNTIME_DIR/$WAYLAND_SOCKET_NAME" "$XDG_RUNTIME_DIR/$WAYLAND_SOCKET_NAME.lock"
done

[ ${#bad[@]} = 0 ] || fail "${#bad[@]} of $((3 * rounds)) rounds did not end with code 1 and one line: ${bad[*]}"
echo "e2e lost_display_line: passed"

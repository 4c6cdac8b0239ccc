#!/usr/bin/env bash
# The game outlives its X session manager: when the manager dies or quits, the game goes on
# without session management, keeps answering and saves at its close; a manager that is frozen
# when the game starts, or greets and then stays silent, does not hold up its window for long,
# and gets no client that way.
source "$(dirname "$0")/lib.sh"
write_ini '[Config]' Start=0 Modus=1 '[Stand]' Siege_KRK=3 Siege_Spieler=4 Unentschieden=5
start_x

# The processor time the game has taken, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$GAME_PID/stat"; }
now_ticks() { echo $(($(date +%s%N) * $(getconf CLK_TCK) / 1000000000)); }

# Whether KRK.Ini holds the strong mode off (Ctrl+U's change) and, with 13 games, the game played.
strong_mode_off() { [ "$(ini_value Modus)" = 0 ]; }
saved_as_played() { strong_mode_off && [ "$(ini_games)" = 13 ]; }
# Whether the game has told of both protocol errors, each in a line.
both_errors_told() { [ "$(grep -c "reported an" "$WORK/game.log")" = 2 ]; }
# Whether the game's window has the keyboard.
has_keyboard() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$MAIN" ]; }

# Whether the board shows one ring and one cross; SHOWN holds it.
ring_and_answer() {
  SHOWN=$(board)
  [ "$(count "$SHOWN" O)" = 1 ] && [ "$(count "$SHOWN" 123)" = 1 ]
}

# A move on the bare board: the player's ring and the computer's answer show.
answers_a_move() {
  [ "$(board)" = "........." ] || fail "$1: the board is not bare: $(board)"
  click_cell 5
  wait_until 30 ring_and_answer || fail "$1: no answer to a move: $SHOWN"
}

# The game is left with a broken link ($1 says how it broke): it runs on, says so once, does not
# spin on the dead socket, answers a move, and its close saves the game and the change.
outlives() {
  local ticks0 wall0 ticks wall
  wait_until 30 grep -q "session manager broke" "$WORK/game.log" || true
  kill -0 "$GAME_PID" 2>/dev/null || fail "$1: the game ended: $(cat "$WORK/game.log")"
  grep -q "connection to the session manager broke" "$WORK/game.log" || fail "$1: no word of the broken link: $(cat "$WORK/game.log")"
  grep -q "ICE default IO error handler" "$WORK/game.log" && fail "$1: ICE's handler ran: $(cat "$WORK/game.log")"
  ticks0=$(cpu_ticks) wall0=$(now_ticks)
  answers_a_move "$1"
  ticks=$(($(cpu_ticks) - ticks0)) wall=$(($(now_ticks) - wall0))
  # A loop on the socket would take a whole core for the while the move took.
  [ $((ticks * 2)) -lt "$wall" ] || fail "$1: the game kept busy: $ticks of $wall ticks"
  kill -0 "$GAME_PID" 2>/dev/null || fail "$1: the game ended after the move"
  xdotool windowactivate --sync "$MAIN" key alt+F4
  wait_exit
  wait "$GAME_PID" || fail "$1: the close ended with $?"
  [ "$(grep -c . "$WORK/game.log")" = 1 ] || fail "$1: more than one line: $(cat "$WORK/game.log")"
}

# ---- The manager is killed after a finished game and a menu change --------------------------
start_session_manager
start_game
wait_sm 2 registered
xdotool windowactivate --sync "$MAIN" key ctrl+u
play_to_result "Rudi Ratlos!" "Krakelino!" "Tja, tja..."
kill -KILL "$SM_PID"
# Saved as it was played: the tally and the change are on disk while the game still runs.
wait_until 30 saved_as_played ||
  fail "manager killed: not saved during play: Modus=$(ini_value Modus), $(ini_games) games"
outlives "manager killed"
[ "$(ini_value Modus)" = 0 ] || fail "manager killed: the change was not saved: Modus=$(ini_value Modus)"
[ "$(ini_games)" = 13 ] || fail "manager killed: the game was not counted: $(ini_games) games"

# ---- The manager quits -----------------------------------------------------------------------
start_session_manager
start_game
wait_sm 2 registered
xdotool windowactivate --sync "$MAIN" key ctrl+u
echo quit >&7
outlives "manager quit"
[ "$(ini_value Modus)" = 1 ] || fail "manager quit: the change was not saved: Modus=$(ini_value Modus)"

# ---- The manager crashes right after asking for a save ------------------------------------------
# The game reads the request only once the manager is gone: its answer goes to a closed socket.
start_session_manager
start_game
wait_sm 2 registered
xdotool windowactivate --sync "$MAIN" key ctrl+u
kill -STOP "$GAME_PID"
echo crash >&7
wait "$SM_PID" || true
kill -CONT "$GAME_PID"
# The request is still honoured: the save for the logout is there before any close.
wait_until 30 strong_mode_off || fail "manager crashed: the save it asked for is not there: Modus=$(ini_value Modus)"
outlives "manager crashed after asking for a save"
[ "$(ini_value Modus)" = 0 ] || fail "manager crashed: the change was not saved: Modus=$(ini_value Modus)"

# ---- The manager reports fatal protocol errors ---------------------------------------------------
# Each is one line; the game plays on, and the link, which the manager keeps, still serves a
# logout's save.
start_session_manager
start_game
wait_sm 2 registered
echo error >&7
wait_until 30 both_errors_told || true
kill -0 "$GAME_PID" 2>/dev/null || fail "protocol errors: the game ended: $(cat "$WORK/game.log")"
grep -q "reported an ICE error" "$WORK/game.log" && grep -q "reported an XSMP error" "$WORK/game.log" ||
  fail "protocol errors: $(cat "$WORK/game.log")"
answers_a_move "protocol errors"
xdotool windowactivate --sync "$MAIN" key ctrl+u
echo save >&7
wait_sm 3 "saved 1"
[ "$(ini_value Modus)" = 1 ] || fail "protocol errors: the logout did not save: Modus=$(ini_value Modus)"
xdotool windowactivate --sync "$MAIN" key alt+F4
wait_exit
wait "$GAME_PID" || fail "protocol errors: the close ended with $?"
[ "$(grep -c . "$WORK/game.log")" = 2 ] || fail "protocol errors: more than their lines: $(cat "$WORK/game.log")"
echo quit >&7

# ---- A manager frozen at the start ------------------------------------------------------------
start_session_manager
kill -STOP "$SM_PID"
start_game
grep -q "session manager does not answer" "$WORK/game.log" || fail "frozen manager: $(cat "$WORK/game.log")"
kill -CONT "$SM_PID"
answers_a_move "frozen manager"
# The manager, awake again, goes on and has no client from the game's look at it.
kill -0 "$SM_PID" 2>/dev/null || fail "frozen manager: the manager ended: $(cat "$WORK/sm.log")"
xdotool windowactivate --sync "$MAIN" key alt+F4
wait_exit
wait "$GAME_PID" || fail "frozen manager: the close ended with $?"
kill -0 "$SM_PID" 2>/dev/null || fail "frozen manager: the manager ended with the game: $(cat "$WORK/sm.log")"
grep -q registered "$WORK/sm.out" && fail "frozen manager: a client was registered: $(cat "$WORK/sm.out")"
# It still takes the next game as its client.
start_game
wait_sm 2 registered
xdotool windowactivate --sync "$MAIN" key alt+F4
wait_exit
wait "$GAME_PID" || fail "after the frozen manager: the close ended with $?"
echo quit >&7
# ---- A manager that greets and then stays silent ------------------------------------------------
# Silent from right after its greeting (ICE's setup never answered) or at the registration itself
# (XSMP's setup done, the registration never answered): either way the window comes, with one
# line, and the game plays without session management. The time to the window is measured, not
# held to a bound.
for silent in greeting registration; do
  start_session_manager --silent=$silent
  started=${EPOCHREALTIME/./}
  "$GAME" >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  PIDS+=($GAME_PID)
  MAIN=$(wait_window Krakelino)
  shown=$(((${EPOCHREALTIME/./} - started) / 1000))
  # The game's own link was held, not only the look the game takes before its start.
  case $silent in
    greeting) [ "$(grep -c '^greeted$' "$WORK/sm.out")" = 2 ] ;;
    registration) grep -q '^registering$' "$WORK/sm.out" ;;
  esac || fail "silent manager ($silent): the game's link did not reach it: $(cat "$WORK/sm.out")"
  [ "$(grep -c . "$WORK/game.log")" = 1 ] && grep -q "session manager does not answer" "$WORK/game.log" ||
    fail "silent manager ($silent): not the one line: $(cat "$WORK/game.log")"
  board >/dev/null
  wait_until 30 has_keyboard || true
  answers_a_move "silent manager ($silent)"
  xdotool windowactivate --sync "$MAIN" key alt+F4
  wait_exit
  wait "$GAME_PID" || fail "silent manager ($silent): the close ended with $?"
  [ "$(grep -c . "$WORK/game.log")" = 1 ] || fail "silent manager ($silent): more than one line: $(cat "$WORK/game.log")"
  grep -q registered "$WORK/sm.out" && fail "silent manager ($silent): a client was registered: $(cat "$WORK/sm.out")"
  echo "silent manager ($silent): the window after $shown ms"
  echo quit >&7
done
echo "e2e session_manager_gone: passed"

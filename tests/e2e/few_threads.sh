#!/usr/bin/env bash
# Few threads neither hang nor abort the game. Run as a user of its own (RLIMIT_NPROC counts a
# user's processes and threads, and binds no root), with at most 1 to 5 tasks, with and without
# a session manager to watch, it ends at once with exit code 1 and one line that says why; with
# enough tasks but an address space of 250 MiB it shows its board and a signal ends it with 0
# (SANITIZED set: not tried).
[ "$(id -u)" = 0 ] || { echo "skipped: running the game as a user of its own needs root"; exit 77; }
source "$(dirname "$0")/lib.sh"
# A user id no one has and nothing runs as, so that the limit counts only the game's own
# threads; chosen afresh each run, since other runs of this test may go on beside this one
# (another build folder's suite), each of them with a user of its own.
free_uid() {
  [ -z "$(getent passwd "$1")" ] && ! pgrep -U "$1" >/dev/null 2>&1
}
user=$((200000 + $$ % 100000))
until free_uid "$user"; do user=$((user + 1)); done
chmod 711 "$WORK"
run=$WORK/game-run
mkdir -p "$run"
chown "$user:$user" "$run" "$XDG_CONFIG_HOME"
chmod 700 "$run"
start_x
chmod 755 "$XDG_RUNTIME_DIR" # the session manager's socket, for the game's user

# Starts the game as that user under the limits "$@" (prlimit's options).
start_limited() {
  prlimit "$@" setpriv --reuid="$user" --regid="$user" --clear-groups env XDG_RUNTIME_DIR="$run" "$GAME" \
    >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  PIDS+=($GAME_PID)
}

# The game ends by itself within the bound, with exit code 1 and the one line about threads.
ends_for_want_of_threads() {
  local rc=0
  wait_until 30 game_ended || fail "$1: the game still runs 30 s on"
  wait "$GAME_PID" || rc=$?
  [ "$rc" = 1 ] || fail "$1: exit code $rc, not 1: $(cat "$WORK/game.log")"
  [ "$(grep -c . "$WORK/game.log")" = 1 ] && grep -q "too few threads" "$WORK/game.log" ||
    fail "$1: not the one line about threads: $(cat "$WORK/game.log")"
}

for tasks in 1 2 3 4 5; do
  start_limited --nproc="$tasks"
  ends_for_want_of_threads "$tasks task(s)"
done
start_session_manager
start_limited --nproc=1
ends_for_want_of_threads "1 task, a session manager to watch"
echo quit >&7
unset SESSION_MANAGER

# Enough tasks, a tight address space: the board shows, and SIGTERM ends the game. Not under the
# sanitizers, whose shadow memory alone takes far more address space than that.
if [ -z "${SANITIZED:-}" ]; then
  start_limited --nproc=64 --as=$((250 * 1024 * 1024))
  MAIN=$(wait_window Krakelino)
  [ "$(board)" = "........." ] || fail "250 MiB: no bare board: $(cat "$WORK/game.log")"
  kill -TERM "$GAME_PID"
  wait_until 5 game_ended || fail "250 MiB: the game still runs 5 s after SIGTERM"
  rc=0
  wait "$GAME_PID" || rc=$?
  [ "$rc" = 0 ] || fail "250 MiB: exit code $rc, not 0: $(cat "$WORK/game.log")"
fi
echo "e2e few_threads: passed"

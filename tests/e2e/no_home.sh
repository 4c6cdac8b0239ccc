#!/usr/bin/env bash
# A user that no home folder can be found for: no HOME, no XDG_CONFIG_HOME and a uid without an
# entry in the password database. The game plays all the same; a SIGTERM ends it with exit code
# 1 and one line that says why the settings could not be saved, not an empty file name.
[ "$(id -u)" = 0 ] || { echo "skipped: running the game as a user without a password entry needs root"; exit 77; }
source "$(dirname "$0")/lib.sh"
user=$(free_uid)
chmod 711 "$WORK"
start_x

setpriv --reuid="$user" --regid="$user" --clear-groups env -i DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy "$GAME" \
  >"$WORK/game.log" 2>&1 &
GAME_PID=$!
PIDS+=($GAME_PID)
MAIN=$(wait_window Krakelino)
[ "$(board)" = "........." ] || fail "no bare board: $(cat "$WORK/game.log")"
kill -TERM "$GAME_PID"
wait_until 30 game_ended || fail "the game still runs 30 s after SIGTERM"
rc=0
wait "$GAME_PID" || rc=$?
[ "$rc" = 1 ] || fail "exit code $rc, not 1: $(cat "$WORK/game.log")"
expected="krakelino: the settings could not be saved: no home folder is known (XDG_CONFIG_HOME and HOME are unset"
expected+=" and the user (uid $user) has no entry in the password database)"
[ "$(grep -c '^krakelino:' "$WORK/game.log")" = 1 ] && grep -qxF "$expected" "$WORK/game.log" ||
  fail "not the one line that says why: $(cat "$WORK/game.log")"
echo "e2e no_home: passed"

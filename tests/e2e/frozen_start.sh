#!/usr/bin/env bash
# A peer that stops answering while the game starts cannot keep it from a session's end: with the
# X server, the Wayland compositor or the session manager frozen before the window has shown,
# SIGTERM ends the game at once with exit code 0, and KRK.Ini is left as it was.
source "$(dirname "$0")/lib.sh"
write_ini '[Config]' Start=0 Modus=1 '[Stand]' Siege_KRK=3 Siege_Spieler=4 Unentschieden=5
cp "$INI" "$WORK/ini.before"
stamp() { stat -c '%i %Y.%y' "$INI"; }
before=$(stamp)

# Waits until the game has loaded the library $1 (its platform), then stops the game, the peer $2
# and lets the game go on: the peer froze while the game was starting up on it. False when the
# game got no further than before the platform within the bound. Looked for without a pause
# between looks: the start goes on past the platform within moments.
freeze_while_loading() {
  WAIT_STEP=0 wait_until 60 loaded "$1" || return 1
  kill -STOP "$GAME_PID"
  kill -STOP "$2"
  kill -CONT "$GAME_PID"
  return 0
}
# Whether the game has the library $1 in its memory.
loaded() { grep -q "$1" "/proc/$GAME_PID/maps" 2>/dev/null; }

# SIGTERM ($1 says in which case), then a poll for the end; the time it took is printed. The
# bound is the check: a signal during the start ends the game at once, so 5 s on the clock tell
# that from a start held by the frozen peer.
term() {
  local rc=0 sent took
  kill -0 "$GAME_PID" 2>/dev/null || fail "$1: the game ended before the signal: $(cat "$WORK/game.log")"
  sent=${EPOCHREALTIME/./}
  kill -TERM "$GAME_PID"
  wait_until 5 game_ended || fail "$1: the game is still running 5 s after SIGTERM"
  took=$(((${EPOCHREALTIME/./} - sent) / 1000))
  wait "$GAME_PID" || rc=$?
  [ "$rc" = 0 ] || fail "$1: exit code $rc, not 0: $(cat "$WORK/game.log")"
  cmp -s "$INI" "$WORK/ini.before" || fail "$1: KRK.Ini changed: $(ini_text)"
  echo "$1: gone $took ms after SIGTERM"
}

# ---- The X server --------------------------------------------------------------------------------
for when in before loading; do
  start_xvfb
  xvfb=${PIDS[-1]}
  [ "$when" = before ] && kill -STOP "$xvfb"
  "$GAME" >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  PIDS+=($GAME_PID)
  [ "$when" = loading ] && { freeze_while_loading libqxcb "$xvfb" || fail "X: the game did not load its X11 platform"; }
  sleep 2  # the moment of the signal
  term "X server frozen $when the start"
  # Nothing could have shown on a server frozen before the game reached it: the file was not even
  # rewritten.
  [ "$when" = before ] && { [ "$(stamp)" = "$before" ] || fail "X frozen before: KRK.Ini was written"; }
  kill -CONT "$xvfb"
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null || true
done

# ---- The Wayland compositor ----------------------------------------------------------------------
unset DISPLAY
for when in before loading; do
  start_weston headless
  weston=${PIDS[-2]} debug=${PIDS[-1]}
  [ "$when" = before ] && kill -STOP "$weston"
  start_wayland_game
  [ "$when" = loading ] && { freeze_while_loading libqwayland "$weston" || fail "Wayland: the game did not load its platform"; }
  sleep 2  # the moment of the signal
  term "weston frozen $when the start"
  [ "$when" = before ] && { [ "$(stamp)" = "$before" ] || fail "weston frozen before: KRK.Ini was written"; }
  kill -CONT "$weston"
  kill "$weston" "$debug" 2>/dev/null || true
  wait "$weston" "$debug" 2>/dev/null || true
done

# ---- A session manager that greets and then stays silent -------------------------------------------
start_x
for silent in greeting registration; do
  start_session_manager --silent=$silent
  "$GAME" >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  PIDS+=($GAME_PID)
  # The game's own link is held (the look the game takes first is greeted too): the signal comes
  # long before the start would go on without the manager.
  case $silent in
    greeting) wait_sm 3 greeted ;;
    registration) wait_sm 2 registering ;;
  esac
  term "session manager silent at the $silent"
  echo quit >&7
done
echo "e2e frozen_start: passed"

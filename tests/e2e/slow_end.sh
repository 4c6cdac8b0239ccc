#!/usr/bin/env bash
# One bound on the end, whatever the disk does. KRK.Ini lies on tests/support/slowsync_fs, a FUSE file
# system whose every sync takes DELAY ms.
#
# A disk that never answers a sync (a delay of weeks): a close with nothing new to save ends at
# once and leaves the file as it was; right after a game, whose tally's save then never lands, a
# close, a signal, a close and then a signal, and two signals each end the game within the one
# bound of the end (30 s for the save and 2 s for the rest, from the first request on), with
# exit code 1 and a line saying that the settings could not be saved; a signal hides the window
# at once, as the close does.
#
# A disk whose syncs take 10 s: right after a game, its tally's save still syncing, two signals
# 50 ms apart, a close and a signal a second later, and a close alone each end the game with
# the tally in the file and exit code 0, once that one save has landed: the end joins it and
# writes nothing again, which would take 10 s more.
source "$(dirname "$0")/lib.sh"
[ -x "${SLOWSYNC:-}" ] && [ -e /dev/fuse ] || { echo "SKIP: no slowsync_fs, or no FUSE here"; exit 77; }
bound_s=32
# A busy machine's slack on top of the bound: its watchdog looks every 10 ms.
slack_s=6

# Mounts slowsync_fs with syncs of $1 ms over a fresh folder.
mount_slow() {
  if mountpoint -q "$XDG_CONFIG_HOME"; then
    fusermount3 -u "$XDG_CONFIG_HOME" 2>/dev/null || umount "$XDG_CONFIG_HOME"
  fi
  rm -rf "$WORK/real"
  mkdir -p "$WORK/real"
  "$SLOWSYNC" "$WORK/real" "$XDG_CONFIG_HOME" "$1" 2>"$WORK/slowsync.log" &
  PIDS+=($!)
  wait_until 30 mountpoint -q "$XDG_CONFIG_HOME" || { echo "SKIP: slowsync_fs did not mount: $(cat "$WORK/slowsync.log")"; exit 77; }
}

# The milliseconds of the clock.
now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# Waits for the game to end, at most $2 s after the moment $1 (ms); sets TOOK (ms since $1)
# and RC.
wait_end() {
  wait_until $(($2 + 1)) game_ended || fail "$CASE: the game still runs $2 s after its first request to end"
  TOOK=$(($(now_ms) - $1))
  RC=0
  wait "$GAME_PID" || RC=$?
}

# A game played to its end, its result box closed: its tally's save is under way.
game_played() {
  start_game
  play_to_result "Rudi Ratlos!" "Krakelino!" "Tja, tja..."
}

# Whether no window of the game shows.
hidden() { [ "$(game_windows)" = 0 ]; }

# The end by $1: "close", "signal", "close signal" (a signal 1 s after the close) or "signals"
# (a second one 50 ms after the first); sets FIRST to the moment of the first request.
end_by() {
  FIRST=$(now_ms)
  case $1 in
    close | "close signal")
      xdotool windowactivate --sync "$MAIN" key alt+F4
      FIRST=$(now_ms)
      ;;
    signal | signals) kill -TERM "$GAME_PID" ;;
  esac
  wait_until 5 hidden || fail "$CASE: the window did not hide at once"
  case $1 in
    "close signal")
      sleep 1 # the moment of the signal, not a wait for anything
      kill -TERM "$GAME_PID" 2>/dev/null || true
      ;;
    signals)
      sleep 0.05
      kill -TERM "$GAME_PID" 2>/dev/null || true
      ;;
  esac
}

start_x

# ---- A disk that never answers a sync ---------------------------------------------------------
mount_slow 2000000000
write_ini '[Config]' Start=0 Modus=1 Sprache=0 '[Stand]' 'Spieler_Name=Rudi Ratlos' Siege_KRK=0 Siege_Spieler=0 \
  Unentschieden=0
CASE="a close with nothing new"
start_game
inode=$(stat -c %i "$INI")
xdotool windowactivate --sync "$MAIN" key alt+F4
start=$(now_ms)
wait_end "$start" 15
[ "$RC" = 0 ] || fail "$CASE: exit code $RC: $(cat "$WORK/game.log")"
[ "$(stat -c %i "$INI")" = "$inode" ] || fail "$CASE: KRK.Ini was written again"
echo "$CASE: gone $TOOK ms after Alt+F4"

for way in close signal "close signal" signals; do
  CASE="never answering, $way"
  : >"$WORK/game.log"
  game_played
  end_by "$way"
  wait_end "$FIRST" $((bound_s + slack_s))
  [ "$RC" = 1 ] || fail "$CASE: exit code $RC, not 1: $(cat "$WORK/game.log")"
  grep -q "could not be saved" "$WORK/game.log" || fail "$CASE: no word of the lost save: $(cat "$WORK/game.log")"
  echo "$CASE: gone $TOOK ms after the first request"
done

# ---- A disk whose syncs take 10 s -------------------------------------------------------------
mount_slow 10000
write_ini '[Config]' Start=0 Modus=1 Sprache=0 '[Stand]' 'Spieler_Name=Rudi Ratlos' Siege_KRK=0 Siege_Spieler=0 \
  Unentschieden=0
games=0
for way in signals "close signal" close; do
  CASE="10 s syncs, $way"
  : >"$WORK/game.log"
  game_played
  games=$((games + 1))
  end_by "$way"
  # The tally's save lands 10 s after the game at the latest; a second save would land 10 s
  # after that.
  wait_end "$FIRST" 60
  [ "$RC" = 0 ] || fail "$CASE: exit code $RC, not 0: $(cat "$WORK/game.log")"
  [ "$(ini_games)" = "$games" ] || fail "$CASE: the tally was lost: $(ini_text)"
  [ "$TOOK" -lt 18000 ] || fail "$CASE: gone only $TOOK ms after the first request: the save was written twice"
  echo "$CASE: gone $TOOK ms after the first request"
done
echo "e2e slow_end: passed"

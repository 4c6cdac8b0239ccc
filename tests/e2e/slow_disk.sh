#!/usr/bin/env bash
# KRK.Ini on a disk whose every sync takes SLOW_MS (6000: twice the 3 s that the end once gave
# a save). Alt+F4 right after a game hides the window at once, while the game's tally is still
# being synced, and the tally lands before the game ends; the X server killed right after a game
# keeps the tally, the end waiting for its save; and a new file that a cut save left beside
# KRK.Ini is gone once the next start is up. The disk is tests/support/slowsync_fs (FUSE).
source "$(dirname "$0")/lib.sh"
slow_ms=${SLOW_MS:-6000}
[ -x "${SLOWSYNC:-}" ] && [ -e /dev/fuse ] || { echo "SKIP: no slowsync_fs, or no FUSE here"; exit 77; }
mkdir -p "$WORK/real"
"$SLOWSYNC" "$WORK/real" "$XDG_CONFIG_HOME" "$slow_ms" 2>"$WORK/slowsync.log" &
PIDS+=($!)
wait_until 30 mountpoint -q "$XDG_CONFIG_HOME" || { echo "SKIP: slowsync_fs did not mount: $(cat "$WORK/slowsync.log")"; exit 77; }

# Alt+F4 right after a game: the window goes while the tally's save is still in its sync, and
# the game ends with the tally in the file.
start_x
xvfb=${PIDS[-2]}  # start_x started Xvfb, then openbox
start_game
play_to_result "Rudi Ratlos!" "Krakelino!" "Tja, tja..."
xdotool windowactivate --sync "$MAIN" key alt+F4
wait_gone Krakelino
[ "$(ini_games)" = 0 ] || fail "the window stayed until the save had landed (slow_ms $slow_ms too short?)"
game_ended && fail "the game ended before its save had landed"
wait_exit
rc=0
wait "$GAME_PID" || rc=$?
[ "$rc" = 0 ] || fail "Alt+F4: exit code $rc: $(cat "$WORK/game.log")"
[ "$(ini_games)" = 1 ] || fail "Alt+F4: the tally did not land: $(ini_text)"

# The X server killed right after a game: the end waits for the tally's save.
start_game
play_to_result "Rudi Ratlos!" "Krakelino!" "Tja, tja..."
kill -9 "$xvfb"
wait_exit
rc=0
wait "$GAME_PID" || rc=$?
[ "$rc" = 1 ] || fail "X killed: exit code $rc, not 1: $(cat "$WORK/game.log")"
[ "$(ini_games)" = 2 ] || fail "X killed: the tally was lost: $(ini_text)"
leftovers=$(find "$INI_DIR" -name 'KRK.Ini.*.new')
[ -z "$leftovers" ] || fail "X killed: a save was cut and left $leftovers"

# What a save cut by an end that could not wait leaves: the next start removes it.
printf '[Config]\r\n' >"$INI_DIR/KRK.Ini.Ab3dE9.new"
start_x
start_game
wait_until 30 test ! -e "$INI_DIR/KRK.Ini.Ab3dE9.new" || fail "the start left a cut save's new file"
close_game_quietly
[ "$(ini_games)" = 2 ] || fail "the next run lost a tally: $(ini_text)"
echo "e2e slow_disk: passed (syncs of $slow_ms ms)"

#!/usr/bin/env bash
# A desktop without sound: no sound server and no sound card, and SDL left to choose its
# driver, as a player's machine would have it. The game plays on in silence, and in the whole
# run standard error holds one line, the game's own, that says so and why: nothing from SDL or
# from ALSA, which SDL falls back to, however many games are won.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse.sh"

# The real choice of driver. No server: none named, none in the runtime folder, none spawned.
unset SDL_AUDIODRIVER PULSE_SERVER PULSE_SINK PULSE_SOURCE
export PULSE_CLIENTCONFIG=$WORK/client.conf
printf 'autospawn = no\n' >"$PULSE_CLIENTCONFIG"
# No card: ALSA's own configuration, sent to a card that no machine has (in a container there is
# no card at all; on a machine with one, this one is still not found).
export ALSA_CARD=KrkNoSuchCard

write_plain_settings
start_x
"$GAME" >"$WORK/game.out" 2>"$WORK/game.err" &
GAME_PID=$!
PIDS+=($GAME_PID)
MAIN=$(wait_window Krakelino)
board >/dev/null

for round in 1 2; do
  play_to_win
  close_result
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended at win $round: $(cat "$WORK/game.err")"
done
xdotool windowactivate --sync "$MAIN" key alt+F4
wait_exit
rc=0
wait "$GAME_PID" || rc=$?
[ $rc = 0 ] || fail "the game ended with $rc: $(cat "$WORK/game.err")"
lines=$(grep -c '' "$WORK/game.err" || true)
[ "$lines" -le 1 ] || fail "$lines lines on standard error: $(cat "$WORK/game.err")"
# That line is the game's, and tells of the silence and of the missing server and card.
grep -qx 'krakelino: no sound server .*card.*; the game plays silently' "$WORK/game.err" ||
  fail "not the game's word of the silence: $(cat "$WORK/game.err")"
echo "e2e no_sound_device: passed ($(cat "$WORK/game.err"))"

#!/usr/bin/env bash
# The sound server as a desktop may have it: first a PulseAudio without any sink (a headless
# box, a sound card not there yet), where a win gives silence and the game plays on; then,
# while the game runs, a server started afresh with a sink, and once more after a win, and a
# server that vanishes in the middle of a win's sound and comes back: each time the next win is
# heard whole on the new server.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse.sh"

write_plain_settings

# ---- No sink ------------------------------------------------------------------------------------
start_pulse $RATE nosink
start_x
start_game
play_to_win
close_result
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended at a win on a server without a sink: $(tail -n3 "$WORK/game.log")"
has_stream && fail "a stream on a server without a sink"
# The game goes on: the next game's first press is answered.
# Whether the board, read into b, shows the computer's answer.
answered() { b=$(look); [ "$(count "$b" 123)" = 1 ]; }
press 5
wait_until 30 answered || fail "no answer after the silent win: $b"
xdotool key F1

# ---- The server restarted with a sink, twice --------------------------------------------------
heard=()
for round in 1 2; do
  stop_pulse
  start_pulse $RATE
  start_rec
  hear_win "win $round on a restarted server"
  heard+=("$HEARD_FOR s from $HEARD_AFTER s")
  wait_sink_idle "after win $round on a restarted server"
done

# ---- The server gone while a win sounds, then back -------------------------------------------
# Frozen the moment the mixer lists the game's stream, then ended.
start_watch 'kill -STOP "$PULSE_PID"'
play_to_win
wait_seen "the win before the server went away"
stop_watch
stop_pulse
close_result
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended when the server went away: $(tail -n3 "$WORK/game.log")"
start_pulse $RATE
start_rec
hear_win "the win after the server came back"
heard+=("$HEARD_FOR s from $HEARD_AFTER s")
wait_sink_idle "after the server came back"

xdotool windowactivate --sync "$MAIN" key alt+F4
wait_exit
rc=0
wait "$GAME_PID" || rc=$?
[ $rc = 0 ] || fail "the game ended with $rc"
echo "e2e sound_server: passed (no sink: silent; restarted and back: ${heard[*]})"

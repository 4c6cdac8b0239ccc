# The game played through play_probe (bench/play_probe.cpp), after bench/lib.sh: start_probe
# starts it on the game's window, probe_game plays one game with it and sets LAST_END to the
# probe's "end" line. PROBE is the program; the sink is krk_test's, recorded by the probe.

PROBE_RATE=22050

start_probe() {
  rm -f "$WORK/probe.in"
  mkfifo "$WORK/probe.in"
  "${PROBE:?path of play_probe}" "$MAIN" "$GAME_PID" krk_test.monitor "$PROBE_RATE" <"$WORK/probe.in" \
    >"$WORK/probe.out" 2>"$WORK/probe.log" &
  PROBE_PID=$!
  PIDS+=($PROBE_PID)
  exec 9>"$WORK/probe.in"
  wait_until 30 probe_said '^ready$' || fail "play_probe did not start: $(cat "$WORK/probe.log")"
}
probe_said() { grep -q "$1" "$WORK/probe.out"; }
probe_runs() { kill -0 "$PROBE_PID" 2>/dev/null; }

# Ends the probe (and with it its recording of the sink).
stop_probe() {
  echo quit >&9
  exec 9>&-
  wait_until 30 not probe_runs || kill "$PROBE_PID" 2>/dev/null || true
  wait "$PROBE_PID" 2>/dev/null || true
}

# Whether the probe has ended more than $1 games, or has failed.
probe_ended() { probe_said '^error' || [ "$(grep -c '^end' "$WORK/probe.out")" -gt "$1" ]; }

# One game played to its end; its box closed, the board empty again, and the game's sound
# device closed after the sound. LAST_END is the probe's line for its end.
probe_game() {
  local before
  before=$(grep -c '^end' "$WORK/probe.out" || true)
  echo game >&9
  wait_until 120 probe_ended "$before" || fail "play_probe: no end of a game within 120 s: $(tail -n 3 "$WORK/probe.out")"
  ! probe_said '^error' || fail "play_probe: $(grep '^error' "$WORK/probe.out")"
  LAST_END=$(grep '^end' "$WORK/probe.out" | tail -n1)
  # The next game's sound opens the device anew, as after a pause.
  wait_until 30 not stream_listed || fail "the game keeps its stream open after a sound"
}

# The value of key $1 in each line on standard input that has it, "none" left out.
values() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" | grep -vx none || true; }

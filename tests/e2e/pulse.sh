# A private PulseAudio for one test, after lib.sh: a null sink "krk_test" at rate $1 (22050
# when not given), reached only through its own socket; no other server is asked, none is
# spawned. Sets PULSE_PID. A stopped server (SIGSTOP) is resumed on exit so it can be ended.
start_pulse() {
  local rate=${1:-22050}
  export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse.sock
  export PULSE_CLIENTCONFIG=$WORK/client.conf
  printf 'autospawn = no\n' >"$PULSE_CLIENTCONFIG"
  unset PULSE_SINK PULSE_SOURCE PULSE_PROP
  export SDL_AUDIODRIVER=pulseaudio
  cat >"$WORK/server.pa" <<EOT
load-module module-null-sink sink_name=krk_test rate=$rate channels=1 format=s16le
load-module module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/pulse.sock
set-default-sink krk_test
EOT
  # No display and no session bus: the server must not reach out to anything of the desktop.
  env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS pulseaudio -n -F "$WORK/server.pa" \
    --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --realtime=no --high-priority=no --log-target=stderr 2>"$WORK/pulse.log" &
  PULSE_PID=$!
  PIDS+=($PULSE_PID)
  trap 'rc=$?; kill -CONT "$PULSE_PID" 2>/dev/null; set +e; (exit $rc); cleanup' EXIT
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
  pactl info >/dev/null 2>&1 || fail "the private sound server did not come up (see pulse.log)"
}

# Waits until the mixer lists the game's stream: its sound device is open.
wait_stream() {
  for _ in $(seq 100); do
    pactl list sink-inputs >"$WORK/sink-inputs.txt" 2>&1
    grep -q 'application.name = "Krakelino"' "$WORK/sink-inputs.txt" && return 0
    sleep 0.05
  done
  fail "no sink input named Krakelino: $(grep -E 'application.name|media.name' "$WORK/sink-inputs.txt" | tr -d '\t' | tr '\n' ' ')"
}

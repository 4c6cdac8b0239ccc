# The steps the tests with the screen reader Orca share: a private session bus with the
# accessibility bus, Orca on it, logging all it says, and waits on what it says. Sourced after
# lib.sh.
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Whether the accessibility bus has its name on the session bus.
a11y_bus_up() {
  local owned
  owned=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null || true)
  [[ $owned == *"boolean true"* ]]
}

# A session bus of our own, the accessibility bus beside it, and the screen reader switched on.
start_buses() {
  dbus-daemon --session --nofork --nopidfile --print-address=3 --address="unix:path=$WORK/session-bus" \
    3>"$WORK/bus-address" 2>"$WORK/dbus.log" &
  PIDS+=($!)
  wait_until 30 test -s "$WORK/bus-address" || fail "the session bus did not start: $(cat "$WORK/dbus.log")"
  export DBUS_SESSION_BUS_ADDRESS
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/bus-address")
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/at-spi.log" 2>&1 &
  PIDS+=($!)
  wait_until 30 a11y_bus_up || fail "the accessibility bus did not come up"
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:ScreenReaderEnabled variant:boolean:true >/dev/null
}

# Orca with a settings folder of its own (its defaults) and no speech synthesizer: it still
# logs all it would say.
start_orca() {
  mkdir -p "$WORK/orca" "$WORK/bin"
  # Orca refuses to start beside another Orca of the same user; other tests' private sessions
  # on this machine run their own, so the check is answered for this session alone.
  printf '#!/bin/sh\nexit 1\n' >"$WORK/bin/pgrep"
  chmod +x "$WORK/bin/pgrep"
  SPEECH=$WORK/speech.log
  PATH="$WORK/bin:$PATH" SPEECHD_CMD=/bin/false SPEECHD_ADDRESS="unix_socket:$WORK/no-speech" \
    /usr/bin/python3 "$HERE/orca_speech.py" "$SPEECH" -u "$WORK/orca" --disable braille --debug-file "$WORK/orca-debug.log" \
    >"$WORK/orca.out" 2>&1 &
  ORCA_PID=$!
  PIDS+=($ORCA_PID)
  HEARD=0 HEARD_BEFORE=0
  said "Screen reader on." 60
}

# Whether Orca has ended.
orca_ended() { ! kill -0 "$ORCA_PID" 2>/dev/null; }

stop_orca() {
  [ -n "${ORCA_PID:-}" ] || return 0
  kill -INT "$ORCA_PID" 2>/dev/null || true  # Orca leaves on SIGINT; it passes over SIGTERM
  wait_until 30 orca_ended && return 0
  kill -KILL "$ORCA_PID" 2>/dev/null || true
}

# Waits (at most $2 seconds, 60 by default: a loaded machine or a sanitizer build is slow) for
# an utterance after the last one heard that starts with $1; moves past it and sets LAST to it.
said() {
  wait_until "${2:-60}" heard "$1" && return 0
  echo "--- Orca said, after what was heard before:" >&2
  tail -n +$((HEARD + 1)) "$SPEECH" >&2
  fail "Orca did not say '$1'"
}
# One look for said: true when an utterance after the last one heard starts with $1, which is
# then heard.
heard() {
  local n
  n=$(awk -v from="$HEARD" -v want="SPEECH OUTPUT: '$1" \
    '{ if (NR > from && index($0, want) == 1) { print NR; exit } }' "$SPEECH" 2>/dev/null || true)
  [ -n "$n" ] || return 1
  HEARD_BEFORE=$HEARD
  LAST=$(sed -n "${n}p" "$SPEECH")
  HEARD=$n
}

# The next utterance, past the echo of keys, starts with $1.
says() {
  said "$1" "${2:-60}"
  local skipped=""
  [ "$HEARD" -le $((HEARD_BEFORE + 1)) ] ||
    skipped=$(sed -n "$((HEARD_BEFORE + 1)),$((HEARD - 1))p" "$SPEECH" | grep -v "' {'established'" || true)
  [ -z "$skipped" ] || fail "Orca said '$1' only after: $skipped"
}

key() { xdotool key "$@"; }

# Orca must be stopped by SIGINT before the rest is ended.
on_exit() {
  local rc=$?
  set +e
  stop_orca
  (exit $rc)
  cleanup
}
trap on_exit EXIT

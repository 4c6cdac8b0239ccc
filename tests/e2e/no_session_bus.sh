#!/usr/bin/env bash
# A desktop without a session bus (startx, ssh -X, a kiosk): the game starts none. A win sounds
# in full through a private PulseAudio, and meanwhile no process of the game's appears (no
# dbus-launch, no dbus-daemon), nor a bus selection on the X display. With the user's bus at
# $XDG_RUNTIME_DIR/bus and no address in the environment, the game is on that bus.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse.sh"
unset DBUS_SESSION_BUS_ADDRESS DBUS_SESSION_BUS_PID

# The game as its own subreaper: a process it starts that outlives its parent (the dbus-daemon
# that dbus-launch leaves) is then still the game's child, and seen.
REAL_GAME=$GAME
GAME=$WORK/subreaper
cat >"$GAME" <<'EOF'
#!/bin/sh
exec python3 -c 'import ctypes, os, sys
ctypes.CDLL(None).prctl(36, 1, 0, 0, 0) == 0 or sys.exit("no subreaper")
os.execv(sys.argv[1], sys.argv[1:])' "$REAL_GAME" "$@"
EOF
chmod +x "$GAME"
export REAL_GAME

# The processes the game has started and that are still there (or not yet reaped).
children() { ps -o pid=,stat=,args= --ppid "$GAME_PID" || true; }
# The D-Bus atoms of the X display: dbus-launch makes them when it looks for a bus to join.
bus_atoms() { xlsatoms | grep _DBUS_ || true; }

start_recorded_game
[ -z "$(children)" ] || fail "the game started processes as its window came up: $(children)"

# ---- A win, heard to its end ----------------------------------------------------------------

play_to_win
# Wide enough for the whole clip after a late start on a busy machine; the recording alone
# tells, as the stream can have come and gone before the result box is seen.
wait_rec $((WON_AT + 6 * RATE))
close_result
mapfile -t s < <(spans "$WON_AT" $((WON_AT + 6 * RATE)))
[ ${#s[@]} = 1 ] || fail "one sound expected after the win, heard ${#s[@]} (start, length in samples): ${s[*]}"
read -r start len <<<"${s[0]}"
heard=$(secs "$len")
between "$heard" 1.55 "$CLIP_MAX" || fail "the win sounded for $heard s"
wait_sink_idle "after the win"
[ -z "$(children)" ] || fail "the game started processes for its sound: $(children)"
[ -z "$(bus_atoms)" ] || fail "a session bus was looked for on the X display: $(bus_atoms | tr '\n' ' ')"

close_game_quietly

# ---- The user's bus, found by libdbus without an address -------------------------------------

dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" >"$WORK/bus.log" 2>&1 &
PIDS+=($!)
wait_until 30 test -S "$XDG_RUNTIME_DIR/bus" || fail "the user's bus did not start: $(cat "$WORK/bus.log")"
BUS=unix:path=$XDG_RUNTIME_DIR/bus

# The process numbers of the bus's connections, one a line.
bus_pids() {
  local name
  for name in $(dbus-send --bus="$BUS" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ListNames 2>/dev/null | grep -o '":[0-9.]*"' | tr -d '"'); do
    dbus-send --bus="$BUS" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.GetConnectionUnixProcessID string:"$name" 2>/dev/null | awk '/uint32/ { print $2 }'
  done
}

# Whether the game is one of the bus's connections.
on_bus() { bus_pids | grep -qx "$GAME_PID"; }

start_game
# The accessibility bridge asks the session bus as the window comes up. A look asks the bus once
# for every connection: a slow poll.
WAIT_STEP=0.2 wait_until 60 on_bus || fail "the game did not connect to the user's bus"
xdotool windowactivate --sync "$MAIN" key alt+F4
wait_exit
[ -z "$(bus_atoms)" ] || fail "a session bus was looked for on the X display: $(bus_atoms | tr '\n' ' ')"
echo "e2e no session bus: passed (the win sounded for $heard s, from $(secs "$start") s after the press;" \
  "no process started, no bus on the display; the user's bus found)"

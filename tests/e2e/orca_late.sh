#!/usr/bin/env bash
# The game's title heard at start when Qt's bridge to the screen reader comes up only after the
# window became active, as when the accessibility bus answers late on a busy machine: the game
# runs on a session bus of its own, where the accessibility bus shows up only once the window
# has the keyboard. Orca names the window all the same, then the board.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/orca_lib.sh"

start_x
start_buses
start_orca

A11Y_ADDRESS=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress)
A11Y_ADDRESS=${A11Y_ADDRESS//[[:space:]]/}
[ -n "$A11Y_ADDRESS" ] || fail "the accessibility bus has no address"
dbus-daemon --session --nofork --nopidfile --print-address=3 --address="unix:path=$WORK/late-session-bus" \
  3>"$WORK/late-bus-address" 2>"$WORK/late-dbus.log" &
PIDS+=($!)
wait_until 30 test -s "$WORK/late-bus-address" || fail "the game's session bus did not come up"
# The accessibility bus's address is also on the X root window, where Qt looks first on X11.
xprop -root -remove AT_SPI_BUS
SESSION_BUS=$DBUS_SESSION_BUS_ADDRESS
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/late-bus-address")
start_game
/usr/bin/python3 "$HERE/late_a11y_bus.py" "$A11Y_ADDRESS" >"$WORK/late-a11y.log" 2>&1 &
PIDS+=($!)
DBUS_SESSION_BUS_ADDRESS=$SESSION_BUS

says "Krakelino frame."
says "Spielfeld."

stop_orca
echo "--- what Orca said:"
cat "$SPEECH"
echo "e2e orca_late: passed"

#!/usr/bin/env bash
# A full disk under KRK.Ini: the saves during play are refused without a word, a close shows the
# refusal box and the window stays open, and the old file stays byte for byte, whether no byte
# is free or 4 KiB are. The configuration folder
# is a real 64 KiB tmpfs, mounted in a mount namespace of this test's own, filled to the brim.
if [ -z "${KRK_PRIVATE_MOUNTS:-}" ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(--map-root-user)
  if ! unshare "${as_root[@]}" --mount --propagation private true 2>/dev/null; then
    echo "SKIP: no private mount namespace can be made here (needs root or user namespaces)"
    exit 77
  fi
  KRK_PRIVATE_MOUNTS=1 exec unshare "${as_root[@]}" --mount --propagation private bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"

mount -t tmpfs -o size=64k,mode=0755 krk-full "$XDG_CONFIG_HOME" ||
  { echo "SKIP: a tmpfs cannot be mounted here"; exit 77; }
notes=()
for n in $(seq 100); do notes+=("Zeile$n=noch eine Zeile, damit die Datei gut 6 KB hat"); done
write_ini '; written by hand' '[Config]' Start=0 Modus=1 Sprache=0 '' '[Stand]' $'Spieler_Name=J\xfcrgen' \
  Siege_KRK=7 Siege_Spieler=41 Unentschieden=3 '' '[Notizen]' "${notes[@]}"
cp "$INI" "$WORK/old.ini"
# 4 KiB kept aside, the rest filled.
dd if=/dev/zero of="$XDG_CONFIG_HOME/spare" bs=4096 count=1 status=none
dd if=/dev/zero of="$XDG_CONFIG_HOME/fill" bs=4096 status=none 2>/dev/null || true
rm "$XDG_CONFIG_HOME/spare"   # ... and given back to the second round below
dd if=/dev/zero of="$XDG_CONFIG_HOME/fill2" bs=4096 status=none 2>/dev/null || true
free=$(df --output=avail -k "$XDG_CONFIG_HOME" | tail -n1 | tr -d ' ')
[ "$free" = 0 ] || fail "the tmpfs still has $free KiB free"

start_x
# A session bus of this test's own, for the accessibility bus through which the box is read.
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$WORK/bus" >"$WORK/bus.log" 2>&1 &
PIDS+=($!)
wait_until 30 test -s "$WORK/bus" || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/bus")
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_game

# Whether the refusal box shows: a box captioned "Krakelino" with the refusal as its text, read
# through the accessibility bus; BOXES holds the boxes seen.
refusal_shows() {
  BOXES=$(/usr/bin/python3 "$(dirname "$0")/box_text.py" 2>/dev/null || true)
  [[ $BOXES == *$'box: Krakelino\nnach KRK.Ini kann nicht geschrieben werden.'* ]]
}

# Whether no more than one window is titled "Krakelino": the board's, with no box beside it.
box_closed() {
  local ids
  ids=$(xdotool search --onlyvisible --name '^Krakelino$' 2>/dev/null || true)
  [ "$(wc -w <<<"$ids")" -le 1 ]
}

# Waits for the refusal box, then closes it with Enter.
wait_box() {
  wait_until 60 refusal_shows || fail "$1: no refusal box; boxes seen: $BOXES"
  xdotool key Return
  wait_until 30 box_closed || fail "$1: the box stays open"
}

# Round 1: not a byte free. During play the saves are refused as well, silently: a changed mode
# and a finished game bring no box but the result. The close is the first to report, and the
# window stays open.
xdotool windowactivate --sync "$MAIN" key ctrl+u
play_to_result "Jürgen!" "Krakelino!" "Tja, tja..."
shown=$(xdotool search --onlyvisible --name '^Krakelino$' 2>/dev/null | wc -l)
[ "$shown" = 1 ] || fail "a box showed during play: $shown windows titled Krakelino"
xdotool windowactivate --sync "$MAIN" key alt+F4
wait_box "no byte free"
# The board takes input again: the close was refused, not merely slow.
caught_up
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended after the refused save"
xdotool search --onlyvisible --name '^Krakelino$' >/dev/null 2>&1 || fail "the window closed after the refused save"
cmp -s "$INI" "$WORK/old.ini" || fail "no byte free: KRK.Ini changed ($(stat -c %s "$INI") bytes)"

# Round 2: 4 KiB free, less than the file. Refused again; a second refusal ends the game.
rm "$XDG_CONFIG_HOME/fill2"
xdotool windowactivate --sync "$MAIN" key alt+F4
wait_box "4 KiB free"
wait_exit
cmp -s "$INI" "$WORK/old.ini" || fail "4 KiB free: KRK.Ini changed ($(stat -c %s "$INI") bytes)"
leftovers=$(ls -A "$INI_DIR")
[ "$leftovers" = KRK.Ini ] || fail "left in the folder: $leftovers"
umount "$XDG_CONFIG_HOME"
echo "e2e full disk: passed"

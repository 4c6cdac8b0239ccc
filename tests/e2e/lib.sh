# Shared steps of the end-to-end tests: a real X server, a window manager, the real program,
# and xdotool driving it as a player would.
set -euo pipefail

GAME=${GAME:?path of the krakelino program}
# board_reader, for board(); the installed package's test (debian/tests/play) does without.
READER=${READER:-}
WORK=$(mktemp -d)
export XDG_CONFIG_HOME=$WORK/config
export XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# No session manager of the desktop the tests may run in: a test starts its own.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY SESSION_MANAGER
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
PIDS=()

cleanup() {
  local rc=$?
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ $rc -ne 0 ] && [ -d "$WORK" ]; then
    echo "--- failed; kept $WORK for a look" >&2
  else
    rm -rf "$WORK"
  fi
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# An X server alone.
start_xvfb() {
  rm -f "$WORK/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
  PIDS+=($!)
  for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$WORK/display")"
}

start_x() {
  start_xvfb
  openbox --sm-disable >"$WORK/wm.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.05; done
}

# The test's session manager (session_manager.cpp), reading its commands from file descriptor 7,
# with SESSION_MANAGER exported for the games started after it; SM_PID is its process.
start_session_manager() {
  local line
  rm -f "$WORK/sm.in"
  mkfifo "$WORK/sm.in"
  "${SESSION_MANAGER_TOOL:?path of session_manager}" <"$WORK/sm.in" >"$WORK/sm.out" 2>"$WORK/sm.log" &
  SM_PID=$!
  PIDS+=($SM_PID)
  exec 7>"$WORK/sm.in"
  for _ in $(seq 100); do grep -q '^SESSION_MANAGER=' "$WORK/sm.out" && break; sleep 0.05; done
  line=$(grep '^SESSION_MANAGER=' "$WORK/sm.out") || fail "the session manager did not start: $(cat "$WORK/sm.log")"
  export SESSION_MANAGER=${line#SESSION_MANAGER=}
}

# Waits for the session manager's line number $1 to be $2.
wait_sm() {
  for _ in $(seq 200); do [ "$(sed -n "$1p" "$WORK/sm.out")" = "$2" ] && return 0; sleep 0.05; done
  fail "the session manager did not see '$2': $(cat "$WORK/sm.out")"
}

# Waits for a window whose title matches $1 exactly; prints its id.
wait_window() {
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  fail "no window titled '$1'"
}

# Waits until no visible window is titled $1.
wait_gone() {
  for _ in $(seq 200); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  fail "window '$1' stays open"
}

start_game() {
  "$GAME" >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  PIDS+=($GAME_PID)
  MAIN=$(wait_window Krakelino)
  sleep 0.3
}

# The board as nine characters ('.' empty, 1-3 the computer, O the player).
board() {
  [ -n "$READER" ] || fail "board() needs READER, the path of board_reader"
  import -window "$MAIN" "$WORK/shot.png" 2>/dev/null
  "$READER" "$WORK/shot.png"
}

# A press and release of the left button on cell $1.
click_cell() {
  local c=$(($1 - 1))
  xdotool mousemove --window "$MAIN" $((50 + 100 * (c % 3))) $((50 + 100 * (c / 3))) click 1
  sleep 0.25
}

count() { local s=$1 ch=$2; s=${s//[^$ch]/}; echo ${#s}; }

# Waits for the game to end by itself within a few seconds.
wait_exit() {
  for _ in $(seq 100); do kill -0 "$GAME_PID" 2>/dev/null || return 0; sleep 0.05; done
  fail "the game did not end"
}

# Plays on the first free cell until one of the result messages titled $@ shows; leaves it
# open and sets RESULT to its title.
play_until_result() {
  RESULT=""
  local b free title
  for _ in 1 2 3 4 5; do
    b=$(board)
    free=$(expr index "$b" .)
    [ "$free" -gt 0 ] || fail "no free cell left and no result message: $b"
    click_cell "$free"
    for title in "$@"; do
      if xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; then RESULT=$title; break 2; fi
    done
  done
  [ -n "$RESULT" ] || fail "no result message"
  wait_window "$RESULT" >/dev/null
}

# The same, then closes the message.
play_to_result() {
  play_until_result "$@"
  xdotool key Return
  wait_gone "$RESULT"
}

# ---- Wayland: weston, headless or nested in Xvfb ------------------------------------------

# Starts weston with the backend $1 (headless or x11) on a socket of its own in
# $XDG_RUNTIME_DIR, and a protocol log of every client's requests in $WORK/proto.log.
start_weston() {
  export WAYLAND_SOCKET_NAME="krk-wl"
  weston --backend="$1-backend.so" --use-pixman --socket="$WAYLAND_SOCKET_NAME" --width=1024 --height=768 \
    --idle-time=0 --debug >"$WORK/weston.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/$WAYLAND_SOCKET_NAME" ] && break; sleep 0.05; done
  [ -S "$XDG_RUNTIME_DIR/$WAYLAND_SOCKET_NAME" ] || { cat "$WORK/weston.log" >&2; fail "weston did not start"; }
  WAYLAND_DISPLAY=$WAYLAND_SOCKET_NAME weston-debug proto -o "$WORK/proto.log" 2>/dev/null &
  PIDS+=($!)
  sleep 0.3
}

# Starts the game as a Wayland session would: the session type says so, and Qt has to pick
# its Wayland platform by itself.
start_wayland_game() {
  env -u QT_QPA_PLATFORM WAYLAND_DISPLAY="$WAYLAND_SOCKET_NAME" XDG_SESSION_TYPE=wayland "$GAME" \
    >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  PIDS+=($GAME_PID)
}

# The object id of the latest toplevel titled $1 in the protocol log, or nothing.
toplevel_id() {
  local line
  line=$(grep -E "rq xdg_toplevel@[0-9]+\.set_title\(\"$1\"\)" "$WORK/proto.log" 2>/dev/null | tail -n1 || true)
  [[ $line =~ xdg_toplevel@([0-9]+) ]] && echo "${BASH_REMATCH[1]}"
}

# Waits for a Wayland toplevel titled $1; prints its object id.
wait_toplevel() {
  local id
  for _ in $(seq 200); do
    id=$(toplevel_id "$1")
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  fail "no Wayland toplevel titled '$1'"
}

# Waits until the latest toplevel titled $1 has been destroyed.
wait_toplevel_gone() {
  local id from
  id=$(toplevel_id "$1")
  from=$(grep -nE "rq xdg_toplevel@$id\.set_title\(\"$1\"\)" "$WORK/proto.log" | tail -n1 | cut -d: -f1)
  for _ in $(seq 200); do
    tail -n +"$from" "$WORK/proto.log" | grep -E "rq xdg_toplevel@$id\.destroy\(\)" >/dev/null && return 0
    sleep 0.05
  done
  fail "the toplevel '$1' stays"
}

# The board as weston nested in Xvfb shows it, read off the X screen with the pointer out of the
# way; WESTON_BOARD holds "x y" of the board on the screen once weston_find_board found it.
weston_find_board() {
  local at=""
  for _ in $(seq 40); do
    sleep 0.1
    import -window root "$WORK/screen.png" 2>/dev/null
    at=$("$READER" --find "$WORK/screen.png" 2>/dev/null) && break
  done
  [ -n "$at" ] || fail "no board in weston's window"
  WESTON_BOARD=$at
}
weston_board() {
  local bx by
  read -r bx by <<<"$WESTON_BOARD"
  xdotool mousemove 1010 760
  sleep 0.3
  import -window root "$WORK/screen.png" 2>/dev/null
  "$READER" -x "$bx" -y "$by" "$WORK/screen.png"
}
# A click on cell $1 of the board in weston's window.
weston_press() {
  local bx by c=$(($1 - 1))
  read -r bx by <<<"$WESTON_BOARD"
  xdotool mousemove $((bx + 50 + 100 * (c % 3))) $((by + 50 + 100 * (c / 3))) click 1
  sleep 0.4
}
# weston hands the keyboard back only after a while; a click on the title bar takes it at once.
weston_focus() {
  local bx by
  read -r bx by <<<"$WESTON_BOARD"
  xdotool mousemove $((bx + 60)) $((by - 15)) click 1
  sleep 0.3
}

# A picture of the whole Wayland screen in $WORK/screen.png.
weston_shot() {
  mkdir -p "$WORK/shots"
  rm -f "$WORK/shots"/*.png
  (cd "$WORK/shots" && WAYLAND_DISPLAY=$WAYLAND_SOCKET_NAME weston-screenshooter >/dev/null 2>&1) || fail "no screenshot"
  mv "$WORK/shots"/*.png "$WORK/screen.png"
}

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

# Ends what the test started and still runs. A process that has ended already may have handed
# its number on to another program of the machine (numbers come round again within minutes on
# a busy one): only this shell's own children are ended.
cleanup() {
  local rc=$? p
  for p in "${PIDS[@]}"; do
    [ "$(ps -o ppid= -p "$p" 2>/dev/null | tr -d ' ')" = "$$" ] || continue
    kill "$p" 2>/dev/null || true
    # One the test stopped takes the signal once it goes on.
    kill -CONT "$p" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  if [ $rc -ne 0 ] && [ -d "$WORK" ]; then
    echo "--- failed; kept $WORK for a look" >&2
  else
    rm -rf "$WORK"
  fi
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Every wait below is a poll on what it waits for, bounded in seconds of the clock; the bounds
# only catch what never comes, and are wide, for a machine busy with other work.

# An X server alone.
start_xvfb() {
  rm -f "$WORK/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
  PIDS+=($!)
  local end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$end" ]; do [ -s "$WORK/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$WORK/display")"
}

start_x() {
  start_xvfb
  openbox --sm-disable >"$WORK/wm.log" 2>&1 &
  PIDS+=($!)
  local end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$end" ]; do wmctrl -m >/dev/null 2>&1 && break; sleep 0.05; done
}

# The test's session manager (session_manager.cpp, with the options "$@"), reading its commands
# from file descriptor 7, with SESSION_MANAGER exported for the games started after it; SM_PID is
# its process.
start_session_manager() {
  local line
  rm -f "$WORK/sm.in"
  mkfifo "$WORK/sm.in"
  "${SESSION_MANAGER_TOOL:?path of session_manager}" "$@" <"$WORK/sm.in" >"$WORK/sm.out" 2>"$WORK/sm.log" &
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
  local end=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$end" ]; do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  fail "no window titled '$1'"
}

# Waits until no visible window is titled $1.
wait_gone() {
  local end=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$end" ]; do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  fail "window '$1' stays open"
}

# Starts the game and waits until its board is painted and its window has the keyboard.
start_game() {
  "$GAME" >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  PIDS+=($GAME_PID)
  MAIN=$(wait_window Krakelino)
  board >/dev/null
  local end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$end" ]; do [ "$(xdotool getactivewindow 2>/dev/null)" = "$MAIN" ] && return 0; sleep 0.05; done
  fail "the game's window did not take the keyboard"
}

# One picture of the board as nine characters, '?' for a cell that is unclear; nothing when
# there is no picture yet. Without board_reader (the installed game's test has none), the
# picture's fingerprint, which settles as the board does.
board_once() {
  import -window "$MAIN" "$WORK/shot.png" 2>/dev/null || return 1
  if [ -n "$READER" ]; then "$READER" "$WORK/shot.png" 2>/dev/null; else identify -format '%#' "$WORK/shot.png"; fi
}

# Runs "$@", a reading of the board, until two readings in a row agree and every cell in them
# is clear, and prints that: a paint under way, or a window fading in, is never read.
settled() {
  local last="" now=""
  local end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$end" ]; do
    now=$("$@" 2>/dev/null || true)
    if [ -n "$now" ] && [[ $now != *'?'* ]] && [ "$now" = "$last" ]; then
      echo "$now"
      return 0
    fi
    last=$now
    sleep 0.05
  done
  fail "the board did not settle; last read: ${now:-no picture}"
}

# Waits until the board shows in full at one place of the screen picture that "$@" takes into
# $WORK/screen.png; sets BX and BY to its top-left corner. A window that weston still animates
# in is neither found nor read.
find_board() {
  local at last="" b
  local end=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$end" ]; do
    at=""
    ("$@") >/dev/null 2>&1 && at=$("$READER" --find "$WORK/screen.png" 2>/dev/null) || at=""
    if [ -n "$at" ] && [ "$at" = "$last" ]; then
      read -r BX BY <<<"$at"
      b=$("$READER" -x "$BX" -y "$BY" "$WORK/screen.png" 2>/dev/null) || b=""
      [ -n "$b" ] && [[ $b != *'?'* ]] && return 0
    fi
    last=$at
    sleep 0.05
  done
  fail "no board on the screen${last:+, last seen at $last}"
}

# The board as nine characters ('.' empty, 1-3 the computer, O the player).
board() { settled board_once; }

# Waits until the board matches the extended regular expression $1 and prints it; when it does
# not within the bound, prints the board as it is for the caller's check to tell.
board_like() {
  local b=""
  local end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$end" ]; do
    b=$(board) || true
    [[ $b =~ $1 ]] && break
    sleep 0.05
  done
  echo "$b"
}

# The end that board $1 shows: a line of one side (O, or a cross of any look) or a full board;
# nothing while the game goes on.
decided() {
  local b=${1//[123]/X} l a
  for l in 012 345 678 036 147 258 048 246; do
    a=${b:${l:0:1}:1}
    [ "$a" != . ] && [ "$a" = "${b:${l:1:1}:1}" ] && [ "$a" = "${b:${l:2:1}:1}" ] && { echo "$a"; return; }
  done
  [[ $b == *.* ]] || echo "="
}

# The game's windows that show: the board's, and a box or the menu while one is open.
game_windows() { xdotool search --onlyvisible --pid "$GAME_PID" 2>/dev/null | wc -l; }

# Waits until a press has been answered: the command $2 finds a box open (the refusal, or the
# result of a game the press ended), or the reading "${@:3}" settles on a board other than $1
# on which the game goes on. False when neither comes.
press_answered() {
  local before=$1 box=$2 last="" now
  shift 2
  local end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$end" ]; do
    "$box" && return 0
    now=$("$@" 2>/dev/null || true)
    # A board that ends the game brings its result message: wait on for that.
    if [ -n "$now" ] && [[ $now != *'?'* ]] && [ "$now" = "$last" ] && [ "$now" != "$before" ] &&
      [ -z "$(decided "$now")" ]; then
      return 0
    fi
    last=$now
    sleep 0.05
  done
  return 1
}

# Whether a box or the menu of the game shows beside its window.
box_shows() { [ "$(game_windows)" -gt 1 ]; }

# A press and release of the left button on cell $1; returns once the game has answered it.
click_cell() {
  local c=$(($1 - 1)) before
  before=$(board)
  xdotool mousemove --window "$MAIN" $((50 + 100 * (c % 3))) $((50 + 100 * (c / 3))) click 1
  press_answered "$before" box_shows board_once ||
    fail "the press on cell $1 brought neither a change of the board nor a box: $before"
}

count() { local s=$1 ch=$2; s=${s//[^$ch]/}; echo ${#s}; }

# Waits for the game to end by itself within a few seconds.
wait_exit() {
  local end=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$end" ]; do kill -0 "$GAME_PID" 2>/dev/null || return 0; sleep 0.05; done
  fail "the game did not end"
}

# Whether the game's popup menu shows: the one window of the game that the window manager
# does not frame.
menu_shows() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$GAME_PID" 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && return 0
  done
  return 1
}

# Opens the popup menu with a right click on the board and waits until it shows.
open_menu() {
  xdotool mousemove --window "$MAIN" 150 150 click 3
  local end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$end" ]; do menu_shows && return 0; sleep 0.05; done
  fail "the menu did not open"
}

# Waits until the popup menu has closed.
wait_menu_gone() {
  local end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$end" ]; do menu_shows || return 0; sleep 0.05; done
  fail "the menu stays open"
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
    box_shows || continue
    local end=$((SECONDS + 30))
    while [ "$SECONDS" -lt "$end" ]; do
      for title in "$@"; do
        if xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; then RESULT=$title; break 3; fi
      done
      sleep 0.05
    done
    fail "a box opened, but none of the result messages: $*"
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
  # No panel: nothing on weston's screen but the game's windows, so that no press can start a
  # program of weston's own (its terminal launcher sits in the panel's corner).
  printf '[shell]\npanel-position=none\n' >"$WORK/weston.ini"
  weston --backend="$1-backend.so" --use-pixman --socket="$WAYLAND_SOCKET_NAME" --width=1024 --height=768 \
    --idle-time=0 --config="$WORK/weston.ini" --debug >"$WORK/weston.log" 2>&1 &
  PIDS+=($!)
  local end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$end" ]; do [ -S "$XDG_RUNTIME_DIR/$WAYLAND_SOCKET_NAME" ] && break; sleep 0.05; done
  [ -S "$XDG_RUNTIME_DIR/$WAYLAND_SOCKET_NAME" ] || { cat "$WORK/weston.log" >&2; fail "weston did not start"; }
  WAYLAND_DISPLAY=$WAYLAND_SOCKET_NAME weston-debug proto -o "$WORK/proto.log" 2>/dev/null &
  PIDS+=($!)
  # The log's first lines are weston-debug's own requests once it has subscribed.
  local end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$end" ]; do [ -s "$WORK/proto.log" ] && return 0; sleep 0.05; done
  fail "weston-debug did not subscribe to the protocol log"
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
  local end=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$end" ]; do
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
  local end=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$end" ]; do
    tail -n +"$from" "$WORK/proto.log" | grep -E "rq xdg_toplevel@$id\.destroy\(\)" >/dev/null && return 0
    sleep 0.05
  done
  fail "the toplevel '$1' stays"
}

# Whether the toplevel of object id $1 has the keyboard: the last keyboard enter or leave that
# its client was sent is the enter of that toplevel's surface.
has_keyboard() {
  local log=$WORK/proto.log client="" xs="" surface="" last
  read -r client xs < <(grep -E "rq xdg_surface@[0-9]+\.get_toplevel\(new id xdg_toplevel@$1\)" "$log" | tail -n1 |
    sed -E 's/.*client (0x[0-9a-f]+) rq xdg_surface@([0-9]+)\..*/\1 \2/') || return 1
  surface=$(grep -E "client $client rq xdg_wm_base@[0-9]+\.get_xdg_surface\(new id xdg_surface@$xs, wl_surface@" "$log" |
    tail -n1 | sed -E 's/.*wl_surface@([0-9]+)\).*/\1/')
  last=$(grep -E "client $client ev wl_keyboard@[0-9]+\.(enter|leave)\(" "$log" | tail -n1)
  [ -n "$surface" ] && [[ $last =~ \.enter\([0-9]+,\ wl_surface@$surface, ]]
}

# Waits until the toplevel of object id $1 has the keyboard.
wait_keyboard() {
  local end=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$end" ]; do has_keyboard "$1" && return 0; sleep 0.05; done
  fail "the Wayland toplevel $1 did not get the keyboard"
}

# The game's board as weston nested in Xvfb shows it, read off the X screen: weston_find_board
# waits until it shows in full and sets WESTON_BOARD to "x y" of its top-left corner there.
weston_find_board() {
  find_board import -window root "$WORK/screen.png"
  WESTON_BOARD="$BX $BY"
}
weston_board_once() {
  local bx by
  read -r bx by <<<"$WESTON_BOARD"
  import -window root "$WORK/screen.png" 2>/dev/null && "$READER" -x "$bx" -y "$by" "$WORK/screen.png"
}
# The board, with the pointer out of the way, once two readings agree.
weston_board() {
  xdotool mousemove 1010 760
  settled weston_board_once
}
# Whether one of the game's boxes shows on weston's screen: the refusal or a result (the
# player's under the name the game starts with).
weston_box_shows() {
  local title
  for title in Fehler "Rudi Ratlos!" "Krakelino!" "Tja, tja..."; do
    [ -n "$(toplevel_id "$title")" ] && return 0
  done
  return 1
}
# A click on cell $1 of the board in weston's window; returns once the board shows it and the
# game goes on, or a box has come. Right after a press on the frame's buttons, weston can take
# the next click for the end of that press and hand it to no one: a click that brought nothing
# within the bound is made once more.
weston_press() {
  local bx by c=$(($1 - 1)) before client presses
  read -r bx by <<<"$WESTON_BOARD"
  before=$(weston_board)
  client=$(grep -E "rq xdg_surface@[0-9]+\.get_toplevel\(new id xdg_toplevel@${main:?}\)" "$WORK/proto.log" | tail -n1 |
    sed -E 's/.*client (0x[0-9a-f]+) rq.*/\1/')
  for _ in 1 2; do
    presses=$(grep -cE "client $client ev wl_pointer@[0-9]+\.button\(" "$WORK/proto.log" || true)
    xdotool mousemove $((bx + 50 + 100 * (c % 3))) $((by + 50 + 100 * (c / 3))) click 1
    press_answered "$before" weston_box_shows weston_board_once && return 0
  done
  # Nested in X, weston now and then keeps a pointer of its own that no longer follows the X
  # pointer, and hands the press to whatever lies under that one: then the game never had it.
  if [ "$(grep -cE "client $client ev wl_pointer@[0-9]+\.button\(" "$WORK/proto.log" || true)" = "$presses" ]; then
    echo "SKIP: weston gave the press on cell $1 to another client; its pointer no longer follows X's" >&2
    exit 77
  fi
  fail "the press on cell $1 brought neither a change of the board nor a box"
}
# weston hands the keyboard back only after a while; a click on the title bar of the toplevel
# with object id $1 takes it at once.
weston_focus() {
  local bx by
  read -r bx by <<<"$WESTON_BOARD"
  xdotool mousemove $((bx + 60)) $((by - 15)) click 1
  wait_keyboard "$1"
}

# A picture of the whole Wayland screen in $WORK/screen.png.
weston_shot() {
  mkdir -p "$WORK/shots"
  rm -f "$WORK/shots"/*.png
  (cd "$WORK/shots" && WAYLAND_DISPLAY=$WAYLAND_SOCKET_NAME weston-screenshooter >/dev/null 2>&1) || fail "no screenshot"
  mv "$WORK/shots"/*.png "$WORK/screen.png"
}

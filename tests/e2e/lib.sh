# Shared steps of the end-to-end tests: a real X server, a window manager, the real program,
# and xdotool driving it as a player would. The benchmarks (bench/lib.sh) start their X servers,
# window manager, sound server and compositors here too, and wait through wait_until.
set -euo pipefail

GAME=${GAME:?path of the krakelino program}
# board_reader, for board(); the installed package's test (debian/tests/play) does without.
READER=${READER:-}
WORK=$(mktemp -d)
export XDG_CONFIG_HOME=$WORK/config
export XDG_RUNTIME_DIR=$WORK/run
# The caches and data of the programs a test starts (openbox's log, Orca's, fontconfig's) stay
# in the test's folder too: tests run side by side.
export XDG_CACHE_HOME=$WORK/cache XDG_DATA_HOME=$WORK/data XDG_STATE_HOME=$WORK/state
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

# ---- The settings file ---------------------------------------------------------------------

# Where the game keeps its settings and tallies under this test's XDG_CONFIG_HOME: the folder
# and the file in it.
INI_DIR=$XDG_CONFIG_HOME/krakelino
INI=$INI_DIR/KRK.Ini

# The value of the key $1 in the settings file, without the line's CR; $2 (nothing unless
# given) when the key or the whole file is not there.
ini_value() {
  local line
  line=$(grep -a "^$1=" "$INI" 2>/dev/null) || { echo "${2:-}"; return 0; }
  line=${line//$'\r'/}
  echo "${line#*=}"
}

# The games the settings file counts: the computer's wins, the player's and the draws, a
# tally that is not there taken as 0.
ini_games() {
  echo $(($(ini_value Siege_KRK 0) + $(ini_value Siege_Spieler 0) + $(ini_value Unentschieden 0)))
}

# The settings file on one line, for a failure's message; nothing when there is no file.
ini_text() { tr -s '\r\n' ' ' 2>/dev/null <"$INI" || true; }

# Writes the settings file afresh, its folder made first: one line an argument, each ended
# with CR LF, as the game writes them.
write_ini() {
  mkdir -p "$INI_DIR"
  printf '%s\r\n' "$@" >"$INI"
}

# Every wait below is a poll on what it waits for, bounded in seconds of the clock; the bounds
# only catch what never comes, and are wide, for a machine busy with other work.

# A user id that no account has and nothing runs as, for a test that runs the game as a user of
# its own: chosen afresh each run, since other tests, or another build folder's suite, may run
# beside this one, each with a user of its own. Prints it.
free_uid() {
  local user=$((200000 + $$ % 100000))
  while [ -n "$(getent passwd "$user")" ] || pgrep -U "$user" >/dev/null 2>&1; do user=$((user + 1)); done
  echo "$user"
}

# Runs "$@" every WAIT_STEP seconds (0.05 unless set) until it succeeds (true), or until $1
# seconds (a whole number) of the clock have passed (false). The bound is the clock's, not a
# count of looks: on a loaded machine a look may itself take long. The clock is read after each
# look, so the last look ends past the bound, and what came in time is not missed. A look that
# keeps what it saw for the caller sets a variable of its own: it runs in this shell. A WAIT_STEP
# of 0 looks again at once, for a moment that would pass within a pause.
wait_until() {
  local end=$((${EPOCHREALTIME//[!0-9]/} + $1 * 1000000)) step=${WAIT_STEP:-0.05}
  shift
  while :; do
    "$@" && return 0
    [ "${EPOCHREALTIME//[!0-9]/}" -lt "$end" ] || return 1
    [ "$step" = 0 ] || sleep "$step"
  done
}

# An X server alone, its screen XVFB_SCREEN large (1024x768x24 unless set).
# Xvfb takes the first free display number. One killed outright (x_kills does) leaves its lock
# file behind, and two that start side by side may both take over the same stale lock: the one
# that loses ends, after it has reported the number. So the server must still run and answer on
# it; if not, another one is started, on the next free number.
start_xvfb() {
  local try
  for try in 1 2 3; do
    rm -f "$WORK/display"
    Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
    XVFB_PID=$!
    PIDS+=($XVFB_PID)
    wait_until 30 test -s "$WORK/display" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    export DISPLAY=":$(head -n1 "$WORK/display")"
    wait_until 30 xvfb_answers && return 0
    kill -9 "$XVFB_PID" 2>/dev/null || true
  done
  fail "Xvfb did not answer on the display it reported, $try times: $(cat "$WORK/xvfb.log")"
}
xvfb_answers() { kill -0 "$XVFB_PID" 2>/dev/null && xdpyinfo >/dev/null 2>&1; }

# An X server with openbox managing its windows.
# With tests side by side, openbox has now and then found no X server on the number its Xvfb
# had just answered on: then both are started anew, three times at most. Xvfb is always the
# second-last of PIDS once this returns.
start_x() {
  local try
  for try in 1 2 3; do
    start_xvfb
    openbox --sm-disable >"$WORK/wm.log" 2>&1 &
    WM_PID=$!
    PIDS+=($WM_PID)
    wait_until 30 wm_settled
    wm_runs && return 0
    kill -9 "$WM_PID" "$XVFB_PID" 2>/dev/null || true
  done
  fail "openbox did not start, $try times: $(cat "$WORK/wm.log")"
}
wm_runs() { wmctrl -m >/dev/null 2>&1; }
# openbox runs, or has ended (gone, or a child not yet waited for).
wm_settled() { wm_runs || ! wm_alive; }
wm_alive() { case "$(ps -o stat= -p "$WM_PID" 2>/dev/null)" in "" | Z*) return 1 ;; esac; }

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
  wait_until 30 grep -q '^SESSION_MANAGER=' "$WORK/sm.out" || true
  line=$(grep '^SESSION_MANAGER=' "$WORK/sm.out") || fail "the session manager did not start: $(cat "$WORK/sm.log")"
  export SESSION_MANAGER=${line#SESSION_MANAGER=}
}

# Whether the session manager's line number $1 is $2.
sm_line_is() { [ "$(sed -n "$1p" "$WORK/sm.out")" = "$2" ]; }

# Waits for the session manager's line number $1 to be $2.
wait_sm() {
  wait_until 30 sm_line_is "$1" "$2" || fail "the session manager did not see '$2': $(cat "$WORK/sm.out")"
}

# Whether a visible window is titled $1 exactly; sets WINDOW_ID to the first such.
window_shows() {
  WINDOW_ID=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
  [ -n "$WINDOW_ID" ]
}

# Waits for a window whose title matches $1 exactly; prints its id.
wait_window() {
  wait_until 60 window_shows "$1" || fail "no window titled '$1'"
  echo "$WINDOW_ID"
}

# Waits until no visible window is titled $1.
wait_gone() {
  wait_until 60 not window_shows "$1" || fail "window '$1' stays open"
}

# The opposite of what the command "$@" returns, as one command for wait_until.
not() { ! "$@"; }

# Whether the game's window has the keyboard.
main_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$MAIN" ]; }

# Starts the game and waits until its board is painted and its window has the keyboard.
start_game() {
  "$GAME" >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  PIDS+=($GAME_PID)
  MAIN=$(wait_window Krakelino)
  board >/dev/null
  wait_until 30 main_active || fail "the game's window did not take the keyboard"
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
  SETTLED_LAST="" SETTLED_NOW=""
  wait_until 30 settled_look "$@" || fail "the board did not settle; last read: ${SETTLED_NOW:-no picture}"
  echo "$SETTLED_NOW"
}
# One reading for settled: true when it is clear and agrees with the one before.
settled_look() {
  SETTLED_NOW=$("$@" 2>/dev/null || true)
  [ -n "$SETTLED_NOW" ] && [[ $SETTLED_NOW != *'?'* ]] && [ "$SETTLED_NOW" = "$SETTLED_LAST" ] && return 0
  SETTLED_LAST=$SETTLED_NOW
  return 1
}

# Waits until the board shows in full at one place of the screen picture that "$@" takes into
# $WORK/screen.png; sets BX and BY to its top-left corner. A window that weston still animates
# in is neither found nor read.
find_board() {
  FOUND_AT=""
  wait_until 60 board_found "$@" || fail "no board on the screen${FOUND_AT:+, last seen at $FOUND_AT}"
}
# One look for find_board: true when the board is where the look before found it, and clear.
board_found() {
  local at="" b
  ("$@") >/dev/null 2>&1 && at=$("$READER" --find "$WORK/screen.png" 2>/dev/null) || at=""
  if [ -n "$at" ] && [ "$at" = "$FOUND_AT" ]; then
    read -r BX BY <<<"$at"
    b=$("$READER" -x "$BX" -y "$BY" "$WORK/screen.png" 2>/dev/null) || b=""
    [ -n "$b" ] && [[ $b != *'?'* ]] && return 0
  fi
  FOUND_AT=$at
  return 1
}

# The board as nine characters ('.' empty, 1-3 the computer, O the player).
board() { settled board_once; }

# Waits until the board matches the extended regular expression $1 and prints it; when it does
# not within the bound, prints the board as it is for the caller's check to tell.
board_like() {
  BOARD_SEEN=""
  wait_until 30 board_matches "$1" || true
  echo "$BOARD_SEEN"
}
board_matches() {
  BOARD_SEEN=$(board) || true
  [[ $BOARD_SEEN =~ $1 ]]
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
  ANSWER_BEFORE=$1 ANSWER_BOX=$2 ANSWER_LAST=""
  shift 2
  wait_until 30 answer_seen "$@"
}
# One look for press_answered.
answer_seen() {
  local now
  "$ANSWER_BOX" && return 0
  now=$("$@" 2>/dev/null || true)
  # A board that ends the game brings its result message: wait on for that.
  if [ -n "$now" ] && [[ $now != *'?'* ]] && [ "$now" = "$ANSWER_LAST" ] && [ "$now" != "$ANSWER_BEFORE" ] &&
    [ -z "$(decided "$now")" ]; then
    return 0
  fi
  ANSWER_LAST=$now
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

# Whether the game's process has ended.
game_ended() { ! kill -0 "$GAME_PID" 2>/dev/null; }

# Waits for the game to end by itself within a few seconds.
wait_exit() {
  wait_until 60 game_ended || fail "the game did not end"
}

# Ends the game with Alt+F4 and waits for it: exit code 0 and nothing said on standard error.
close_game_quietly() {
  local rc=0
  xdotool windowactivate --sync "$MAIN" key alt+F4
  wait_exit
  wait "$GAME_PID" || rc=$?
  [ $rc = 0 ] || fail "the game ended with $rc: $(cat "$WORK/game.log")"
  [ ! -s "$WORK/game.log" ] || fail "the game said: $(cat "$WORK/game.log")"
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
  wait_until 30 menu_shows || fail "the menu did not open"
}

# Waits until the popup menu has closed.
wait_menu_gone() {
  wait_until 30 not menu_shows || fail "the menu stays open"
}

# Waits until the game has handled every key and click sent to it so far: the menu key goes to
# the board after them, and X hands a program its input in order, so once the menu shows, all
# that came before has been acted on, and any box it opened is open. The menu is then closed.
caught_up() {
  xdotool windowactivate --sync "$MAIN" key Menu
  wait_until 30 menu_shows ||
    fail "the menu did not open on the board: something holds the keyboard ($(game_windows) windows)"
  xdotool key Escape
  wait_menu_gone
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
    wait_until 30 result_shows "$@" || fail "a box opened, but none of the result messages: $*"
    break
  done
  [ -n "$RESULT" ] || fail "no result message"
  wait_window "$RESULT" >/dev/null
}

# Whether one of the boxes titled $@ shows; sets RESULT to its title.
result_shows() {
  local title
  for title in "$@"; do
    xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1 && { RESULT=$title; return 0; }
  done
  return 1
}

# The same, then closes the message.
play_to_result() {
  play_until_result "$@"
  xdotool key Return
  wait_gone "$RESULT"
}

# ---- A private PulseAudio ------------------------------------------------------------------

# Starts the server: a null sink "krk_test" at rate $1 (RATE, else 22050, when not given), and
# after it the words "nosink" for no sink at all, "suspend=N" for a sink that sleeps after N
# seconds without a stream, and "realtime" for a server on real-time priority, as a desktop's
# has them; reached only through its own socket, no other
# server is asked, none is spawned. Sets PULSE_PID. May be called again after stop_pulse: the
# same socket, a new server. A stopped server (SIGSTOP) is resumed on exit so it can be ended.
start_pulse() {
  local rate=${1:-${RATE:-22050}} sink=yes suspend="" realtime=no word
  shift || true
  for word in "$@"; do
    case $word in
      nosink) sink="" ;;
      suspend=*) suspend=${word#suspend=} ;;
      realtime) realtime=yes ;;
      "") ;;
      *) fail "start_pulse: unknown word '$word'" ;;
    esac
  done
  export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse.sock
  export PULSE_CLIENTCONFIG=$WORK/client.conf
  printf 'autospawn = no\n' >"$PULSE_CLIENTCONFIG"
  unset PULSE_SINK PULSE_SOURCE PULSE_PROP
  export SDL_AUDIODRIVER=pulseaudio
  if [ -z "$sink" ]; then
    : >"$WORK/server.pa"
  else
    printf 'load-module module-null-sink sink_name=krk_test rate=%s channels=1 format=s16le\n' "$rate" >"$WORK/server.pa"
  fi
  [ -z "$suspend" ] || printf 'load-module module-suspend-on-idle timeout=%s\n' "$suspend" >>"$WORK/server.pa"
  printf 'load-module module-native-protocol-unix auth-anonymous=1 socket=%s\n' "$XDG_RUNTIME_DIR/pulse.sock" >>"$WORK/server.pa"
  [ -z "$sink" ] || printf 'set-default-sink krk_test\n' >>"$WORK/server.pa"
  # No display and no session bus: the server must not reach out to anything of the desktop.
  env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS pulseaudio -n -F "$WORK/server.pa" \
    --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --realtime=$realtime --high-priority=$realtime --log-target=stderr 2>>"$WORK/pulse.log" &
  PULSE_PID=$!
  PIDS+=($PULSE_PID)
  trap 'rc=$?; kill -CONT "$PULSE_PID" 2>/dev/null; set +e; (exit $rc); cleanup' EXIT
  wait_until 30 pulse_answers || fail "the private sound server did not come up (see pulse.log)"
}
pulse_answers() { pactl info >/dev/null 2>&1; }

# Ends the server and waits until it has gone.
stop_pulse() {
  kill "$PULSE_PID"
  # A stopped server takes the signal once it goes on.
  kill -CONT "$PULSE_PID" 2>/dev/null || true
  wait "$PULSE_PID" 2>/dev/null || true
  ! pactl info >/dev/null 2>&1 || fail "the sound server still answers"
}

# Whether the mixer lists a stream of the game; its list in $WORK/sink-inputs.txt.
has_stream() {
  pactl list sink-inputs >"$WORK/sink-inputs.txt" 2>&1
  grep -q 'application.name = "Krakelino"' "$WORK/sink-inputs.txt"
}
# The same, keeping no list: for a watch beside the test's own looks.
stream_listed() { pactl list sink-inputs 2>/dev/null | grep -q 'application.name = "Krakelino"'; }

# The state of the sink krk_test (RUNNING, IDLE or SUSPENDED).
sink_state() { pactl list sinks short | awk '$2 == "krk_test" { print $NF }'; }

# ---- Wayland: weston, headless or nested in sway -------------------------------------------

# Starts weston with the backend $1 (headless, or wayland inside the compositor that
# WAYLAND_DISPLAY names) on a socket of its own in
# $XDG_RUNTIME_DIR, and a protocol log of every client's requests in $WORK/proto.log.
start_weston() {
  export WAYLAND_SOCKET_NAME="krk-wl"
  # No panel: nothing on weston's screen but the game's windows, so that no press can start a
  # program of weston's own (its terminal launcher sits in the panel's corner).
  printf '[shell]\npanel-position=none\n' >"$WORK/weston.ini"
  weston --backend="$1-backend.so" --use-pixman --socket="$WAYLAND_SOCKET_NAME" --width=1024 --height=768 \
    --idle-time=0 --config="$WORK/weston.ini" --debug >"$WORK/weston.log" 2>&1 &
  PIDS+=($!)
  wait_until 30 test -S "$XDG_RUNTIME_DIR/$WAYLAND_SOCKET_NAME" || { cat "$WORK/weston.log" >&2; fail "weston did not start"; }
  WAYLAND_DISPLAY=$WAYLAND_SOCKET_NAME weston-debug proto -o "$WORK/proto.log" 2>/dev/null &
  PIDS+=($!)
  # The log's first lines are weston-debug's own requests once it has subscribed.
  wait_until 30 test -s "$WORK/proto.log" || fail "weston-debug did not subscribe to the protocol log"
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
  wait_until 60 toplevel_shows "$1" || fail "no Wayland toplevel titled '$1'"
  echo "$TOPLEVEL_ID"
}
toplevel_shows() {
  TOPLEVEL_ID=$(toplevel_id "$1")
  [ -n "$TOPLEVEL_ID" ]
}

# A picture of the whole Wayland screen in $WORK/screen.png.
weston_shot() {
  mkdir -p "$WORK/shots"
  rm -f "$WORK/shots"/*.png
  (cd "$WORK/shots" && WAYLAND_DISPLAY=$WAYLAND_SOCKET_NAME weston-screenshooter >/dev/null 2>&1) || fail "no screenshot"
  mv "$WORK/shots"/*.png "$WORK/screen.png"
}

# ---- Wayland: sway headless, with a pointer and a keyboard of the test's own -------------------
# sway (wlroots) runs headless with no input devices; wl_input (wl_input.cpp) gives its seat a
# pointer and a keyboard through the virtual pointer and virtual keyboard protocols, so a press
# goes the way a player's does: the compositor's cursor moves, and the compositor hands the
# press to the window under it. weston nested in X takes its pointer from X's, and now and then
# stops following it; headless weston has no input at all; kwin's fake input would bring kwin
# and a good part of KDE's libraries for it. sway is small, and many tiling desktops are built on
# the same library.

# Starts sway on a screen of 1024 x 768, then wl_input; sets SWAY_PID, SWAY_DISPLAY (the full
# path of its socket, which the game is given as WAYLAND_DISPLAY) and SWAYSOCK (its IPC socket).
# Every client's requests and the events sent to it go to $WORK/sway.log.
start_sway() {
  # sway refuses to run as root: it runs as nobody, in a runtime folder of its own. The game
  # and the test's tools stay root's and reach its sockets by their paths; the work folder only
  # lets nobody pass through to that folder and to the configuration.
  local run=$WORK/sway-run
  mkdir -p "$run"
  chown 65534:65534 "$run"
  chmod 700 "$run"
  chmod 711 "$WORK"
  # No bindings: every key goes to the game. No X server of sway's own. A new window takes the
  # keyboard; the pointer moving over a window does not.
  printf '%s\n' 'output HEADLESS-1 resolution 1024x768 position 0 0' 'xwayland disable' \
    'focus_follows_mouse no' 'focus_on_window_activation focus' >"$WORK/sway.cfg"
  chmod 644 "$WORK/sway.cfg"
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman WAYLAND_DEBUG=server \
    setpriv --reuid=65534 --regid=65534 --clear-groups sway -c "$WORK/sway.cfg" >"$WORK/sway.log" 2>&1 &
  SWAY_PID=$!
  PIDS+=($SWAY_PID)
  SWAY_DISPLAY="" SWAYSOCK=""
  wait_until 60 sway_up_or_gone "$run" || true
  swaymsg -s "$SWAYSOCK" -t get_version >/dev/null 2>&1 || { tail -n 20 "$WORK/sway.log" >&2; fail "sway did not start"; }
  export SWAYSOCK

  rm -f "$WORK/input.in"
  mkfifo "$WORK/input.in"
  WAYLAND_DISPLAY=$SWAY_DISPLAY "${WL_INPUT:?path of wl_input}" <"$WORK/input.in" >"$WORK/input.out" 2>"$WORK/input.log" &
  INPUT_PID=$!
  PIDS+=($INPUT_PID)
  exec 8>"$WORK/input.in"
  wait_until 30 grep -q '^ready$' "$WORK/input.out" || fail "wl_input did not start: $(cat "$WORK/input.log")"
  # The pointer in a corner, away from where windows open.
  sway_input move 1023 767
}

# One look for start_sway, in sway's runtime folder $1: true once sway answers on the sockets
# found there (SWAY_DISPLAY and SWAYSOCK), or once it has ended. A sway killed before, in the
# same folder, leaves its IPC socket behind: the one looked for is named with this sway's
# process (env and setpriv each hand theirs on to the next program).
sway_up_or_gone() {
  local s
  for s in "$1"/wayland-[0-9]*; do [ -S "$s" ] && SWAY_DISPLAY=$s; done
  for s in "$1"/sway-ipc.*."$SWAY_PID".sock; do [ -S "$s" ] && SWAYSOCK=$s; done
  [ -n "$SWAY_DISPLAY" ] && [ -n "$SWAYSOCK" ] && swaymsg -s "$SWAYSOCK" -t get_version >/dev/null 2>&1 && return 0
  ! kill -0 "$SWAY_PID" 2>/dev/null
}

# Whether file $1 has more than $2 lines.
lines_beyond() { [ "$(wc -l <"$1")" -gt "$2" ]; }

# Hands wl_input one action ("move X Y", "click left", "key ctrl+u") and waits until sway has
# taken it.
sway_input() {
  local before
  before=$(wc -l <"$WORK/input.out")
  # A write to a pipe that no one reads would end this shell before it could clean up.
  kill -0 "$INPUT_PID" 2>/dev/null || fail "wl_input has ended: $(cat "$WORK/input.log")"
  echo "$*" >&8
  WAIT_STEP=0.02 wait_until 30 lines_beyond "$WORK/input.out" "$before" || true
  [ "$(tail -n1 "$WORK/input.out")" = ok ] || fail "wl_input did not do '$*': $(tail -n1 "$WORK/input.out") $(cat "$WORK/input.log")"
}

# Starts the game on sway as a Wayland session would: the session type says so, and Qt has to
# pick its Wayland platform by itself.
start_sway_game() {
  env -u QT_QPA_PLATFORM WAYLAND_DISPLAY="$SWAY_DISPLAY" XDG_SESSION_TYPE=wayland "$GAME" >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  PIDS+=($GAME_PID)
}

# sway's windows as lines of "focused title", focused 1 for the one with the keyboard.
sway_windows() {
  swaymsg -s "$SWAYSOCK" -t get_tree -r 2>/dev/null |
    jq -r '.. | objects | select(.type? == "con" or .type? == "floating_con") | select(.pid? != null) |
      "\(if .focused then 1 else 0 end) \(.name)"'
}

# Whether a window titled $1 shows on sway; with the keyboard, when $2 is "focused".
sway_shows() {
  if [ "${2:-}" = focused ]; then
    sway_windows | grep -qxF "1 $1"
  else
    sway_windows | grep -qxF -e "0 $1" -e "1 $1"
  fi
}

# Waits until a window titled $1 shows on sway.
sway_wait_window() {
  wait_until 60 sway_shows "$1" || fail "no window titled '$1' on sway"
}

# Waits until no window titled $1 shows on sway.
sway_wait_gone() {
  wait_until 60 not sway_shows "$1" || fail "the window '$1' stays on sway"
}

# Waits until the window titled $1 has the keyboard.
sway_wait_focus() {
  wait_until 30 sway_shows "$1" focused || fail "the window '$1' did not get the keyboard on sway: $(sway_windows | tr '\n' ';')"
}

# The place and size of the window titled $1 on sway's screen, as "x y width height".
sway_rect() {
  swaymsg -s "$SWAYSOCK" -t get_tree -r 2>/dev/null |
    jq -r --arg t "$1" '.. | objects | select(.name? == $t and .pid? != null) | .rect | "\(.x) \(.y) \(.width) \(.height)"' |
    head -n1
}

# Whether the window titled $1 is in front of every other floating window of sway's screen.
sway_in_front() {
  [ "$(swaymsg -s "$SWAYSOCK" -t get_tree -r 2>/dev/null |
    jq -r '.. | objects | select(.type? == "workspace") | .floating_nodes | select(length > 0) | last | .name')" = "$1" ]
}

# Waits until the board shows in full on sway's screen; sets SWAY_BOARD to "x y" of its
# top-left corner there.
sway_find_board() {
  find_board env WAYLAND_DISPLAY="$SWAY_DISPLAY" grim "$WORK/screen.png"
  SWAY_BOARD="$BX $BY"
}
# One reading takes the board's square alone, uncompressed: the fewer pixels, the sooner it
# is read on a busy machine.
sway_board_once() {
  local bx by
  read -r bx by <<<"$SWAY_BOARD"
  WAYLAND_DISPLAY=$SWAY_DISPLAY grim -g "$bx,$by 300x300" -t ppm "$WORK/board.ppm" 2>/dev/null &&
    "$READER" "$WORK/board.ppm"
}
sway_board() { settled sway_board_once; }

# Whether one of the game's boxes shows on sway: the refusal or a result (the player's under
# the name the game starts with).
sway_box_shows() {
  sway_windows | cut -d' ' -f2- | grep -qxF -e Fehler -e "Rudi Ratlos!" -e "Krakelino!" -e "Tja, tja..."
}

# A click on cell $1 of the board on sway; returns once the board shows it and the game goes
# on, or a box has come. $2, when given, is the board as the caller has just read it.
sway_press() {
  local bx by c=$(($1 - 1)) before=${2:-}
  read -r bx by <<<"$SWAY_BOARD"
  [ -n "$before" ] || before=$(sway_board)
  sway_input move $((bx + 50 + 100 * (c % 3))) $((by + 50 + 100 * (c / 3)))
  sway_input click left
  # Out of the board's way: weston nested in sway draws its own cursor into the picture.
  sway_input move 1023 767
  press_answered "$before" sway_box_shows sway_board_once ||
    fail "the press on cell $1 brought neither a change of the board nor a box on sway: $before"
}

# The object id, in sway's protocol log, of the latest toplevel titled $1; nothing if none.
sway_toplevel_id() {
  local line
  line=$(grep -aE "xdg_toplevel@[0-9]+\.set_title\(\"$1\"\)" "$WORK/sway.log" | tail -n1 || true)
  [[ $line =~ xdg_toplevel@([0-9]+) ]] && echo "${BASH_REMATCH[1]}"
}

# Whether the latest toplevel titled $1 was made a child of the toplevel of object id $2. An
# object id comes round again once its window has gone: only the requests since the latest
# toplevel of that id was made count.
sway_child_of() {
  local id from
  id=$(sway_toplevel_id "$1")
  [ -n "$id" ] || return 1
  from=$(grep -anE "get_toplevel\(new id xdg_toplevel@$id\)" "$WORK/sway.log" | tail -n1 | cut -d: -f1)
  [ -n "$from" ] && tail -n +"$from" "$WORK/sway.log" | grep -aqE "xdg_toplevel@$id\.set_parent\(xdg_toplevel@$2\)"
}

# Plays on the first free cell on sway until a result box shows; leaves it open, with the
# keyboard, and sets RESULT to its title.
sway_play_until_result() {
  RESULT=""
  local b free title
  for _ in 1 2 3 4 5 6 7 8 9; do
    b=$(sway_board)
    free=$(expr index "$b" .)
    [ "$free" -gt 0 ] || fail "no free cell left and no result box on sway: $b"
    sway_press "$free" "$b"
    for title in "Rudi Ratlos!" "Krakelino!" "Tja, tja..."; do
      sway_windows | cut -d' ' -f2- | grep -qxF "$title" && { RESULT=$title; break 2; }
    done
  done
  [ -n "$RESULT" ] || fail "no result box on sway"
  sway_wait_focus "$RESULT"
}

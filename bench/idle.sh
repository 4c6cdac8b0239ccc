#!/usr/bin/env bash
# What the game costs while it sits idle, against the minimal Qt window of the same build, with
# a private PulseAudio (a null sink, suspended when idle as a desktop's is) on a private Xvfb:
# CPU time and context switches per second (all threads, from /proc), and the sound server's
# CPU over the same seconds; for the game before any sound and right after games ended with a
# sound, played by play_probe (bench/play_probe.cpp) once their sound has played out.
#
#   bench/idle.sh [-b BUILD_DIR] [-g GAME] [-s SECONDS] [-w WINS]
#
# SECONDS (10 unless told) each measurement; WINS (5) games ended with a sound before the last
# one. -g measures another build of the game against the same minimal window. Prints a
# REGRESSION line, and ends with status 1, when the game works while idle (more than one tick of
# CPU time or two context switches in the whole measurement) or keeps the sink awake.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
game=
secs=10
wins=5
while [ $# -gt 0 ]; do
  case $1 in
    -b) build=$2; shift 2 ;;
    -g) game=$2; shift 2 ;;
    -s) secs=$2; shift 2 ;;
    -w) wins=$2; shift 2 ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-g GAME] [-s SECONDS] [-w WINS]" >&2; exit 2 ;;
  esac
done
GAME=${game:-$build/app/krakelino}
minimal=$build/bench/minimal_window
PROBE=$build/bench/play_probe
source "$root/bench/lib.sh"
source "$root/bench/probe.sh"
need_programs "$GAME" "$minimal" "$PROBE"

start_x
start_pulse "$PROBE_RATE" suspend=1 realtime
pulse=$PULSE_PID

# One line a thread of process $1: its id, CPU ticks and context switches so far.
snapshot() {
  local t
  for t in /proc/"$1"/task/*; do
    # utime and stime, counted after the name, which may hold spaces.
    echo "${t##*/} $(sed 's/.*) //' "$t/stat" 2>/dev/null | awk '{ print $12 + $13 }') $(awk '/ctxt_switches/ { s += $2 } END { print s + 0 }' "$t/status" 2>/dev/null)"
  done 2>/dev/null | awk 'NF == 3'
}
# What the threads in snapshot $2 did since snapshot $1: "ticks switches". A thread that ended
# in between is left out, one that started counts from 0.
since() {
  awk 'NR == FNR { t[$1] = $2; c[$1] = $3; next } { dt += $2 - t[$1]; dc += $3 - c[$1] } END { print dt + 0, dc + 0 }' "$1" "$2"
}

# Measures process $2 for `secs` seconds and prints one row named $1; IDLE_CPU (ms/s),
# IDLE_SWITCHES (a second), IDLE_TICKS and IDLE_COUNT (CPU ticks and switches in all) and
# IDLE_SINK are its figures.
measure() {
  local hz t c p th
  hz=$(getconf CLK_TCK)
  snapshot "$2" >"$WORK/before"
  snapshot "$pulse" >"$WORK/pulse-before"
  sleep "$secs"
  snapshot "$2" >"$WORK/after"
  snapshot "$pulse" >"$WORK/pulse-after"
  kill -0 "$2" 2>/dev/null || fail "$1: the program ended"
  read -r t c < <(since "$WORK/before" "$WORK/after")
  IDLE_TICKS=$t IDLE_COUNT=$c
  read -r p _ < <(since "$WORK/pulse-before" "$WORK/pulse-after")
  th=$(ls /proc/"$2"/task | wc -l)
  IDLE_SINK=$(sink_state)
  read -r IDLE_CPU IDLE_SWITCHES < <(awk -v t="$t" -v c="$c" -v hz="$hz" -v s="$secs" \
    'BEGIN { printf "%.1f %.1f\n", 1000 * t / hz / s, c / s }')
  awk -v n="$1" -v cpu="$IDLE_CPU" -v sw="$IDLE_SWITCHES" -v p="$p" -v hz="$hz" -v s="$secs" -v st="$IDLE_SINK" \
    -v th="$th" 'BEGIN { printf "%-44s %8.1f %12.1f %8d %14.1f   %s\n", n, cpu, sw, th, 1000 * p / hz / s, st }'
}

# Whether the sink holds no stream of the game and is in the state $1 (a regular expression).
sink_in() { ! has_stream && [[ $(sink_state) =~ ^($1)$ ]]; }
# Waits (at most 10 s) until the sink holds no stream of the game and has gone to sleep; a sink
# kept awake shows in the row measured next.
wait_sink_asleep() { wait_until 10 sink_in SUSPENDED || true; }

# The threads of process $1 that ran during the last measurement, as "id (name)".
woken() {
  local t
  for t in $(awk 'NR == FNR { t[$1] = $2 " " $3; next } t[$1] != $2 " " $3 { print $1 }' "$WORK/before" "$WORK/after"); do
    echo "$t ($(cat /proc/"$1"/task/"$t"/comm 2>/dev/null))"
  done | tr '\n' ' '
}

# Flags a game's idle row as a regression unless it let the sink sleep and did no work but once:
# a thread of Qt's pool that ends 30 s after the paint it helped with wakes the main thread once
# (a tick of CPU time, a switch or two). Anything that wakes the game again and again, as a
# timer or a stream held open (some 300 switches a second) do, is past the bounds.
idle_check() {
  [ "$IDLE_TICKS" -le 1 ] ||
    regression "$1: ${IDLE_CPU} ms of CPU a second while idle (0 expected); threads that ran: $(woken "$GAME_PID")"
  [ "$IDLE_COUNT" -le 2 ] ||
    regression "$1: ${IDLE_SWITCHES} context switches a second while idle (0 expected); threads that ran: $(woken "$GAME_PID")"
  [ "$IDLE_SINK" = SUSPENDED ] || regression "$1: the sink is $IDLE_SINK while the game is idle (SUSPENDED expected)"
}

echo "idle for ${secs} s each; private PulseAudio $(pulseaudio --version | awk '{print $2}'), null sink, suspend on idle after 1 s"
printf "%-44s %8s %12s %8s %14s   %s\n" "" "CPU ms/s" "switches/s" threads "server ms/s" "sink"

# ---- The minimal window -------------------------------------------------------------------------
"$minimal" >"$WORK/minimal.log" 2>&1 &
mpid=$!
PIDS+=($mpid)
wait_window Minimal >/dev/null
sleep 1 # past its start-up
wait_sink_asleep
measure "minimal window" "$mpid"
kill "$mpid"
wait "$mpid" 2>/dev/null || true

# ---- The game ---------------------------------------------------------------------------------------
# The player starts against the strong computer, which ends most games with a win of its own.
write_ini '[Config]' Start=0 Modus=1
start_game
sleep 1 # past its start-up and its first paint
wait_sink_asleep
measure "game, before any sound" "$GAME_PID"
idle_check "the game before any sound"

# Games until `wins` have ended with a sound (at most three times as many in all), each sound
# played out and the device closed before the next game.
start_probe
sounds=0 played=0
while [ $sounds -lt "$wins" ] && [ $played -lt $((3 * wins)) ]; do
  probe_game
  played=$((played + 1))
  [[ $LAST_END == *"sound_ms=none"* ]] || sounds=$((sounds + 1))
done
# The probe's recording ends, so that the sink may sleep if the game lets it; the window, no
# longer redirected, may be repainted once.
stop_probe
sleep 1
wait_sink_asleep
measure "game, right after $sounds games with a sound" "$GAME_PID"
idle_check "the game after $sounds games with a sound"
[ "$REGRESSIONS" = 0 ]

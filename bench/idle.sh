#!/usr/bin/env bash
# What the game costs while it sits idle, against the minimal Qt window of the same build, with
# a private PulseAudio (a null sink, suspended when idle as a desktop's is) on a private Xvfb:
# CPU time and context switches per second (all threads, from /proc), and the sound server's
# CPU over the same seconds; for the game before any sound and after a win's sound has played
# out. Then the time from the press that ends a game to its result box on the screen, and to
# the first samples of its sound on the sink, read from a recording of the sink's monitor.
#
#   bench/idle.sh [-b BUILD_DIR] [-g GAME] [-s SECONDS] [-w WINS]
#
# SECONDS (10 unless told) each measurement; WINS (20) games ended with a sound for the start
# time, each after the sink has gone idle again (its median and p95 are printed). -g measures another
# build of the game against the same minimal window.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
game=
secs=10
wins=20
while [ $# -gt 0 ]; do
  case $1 in
    -b) build=$2; shift 2 ;;
    -g) game=$2; shift 2 ;;
    -s) secs=$2; shift 2 ;;
    -w) wins=$2; shift 2 ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-g GAME] [-s SECONDS] [-w WINS]" >&2; exit 2 ;;
  esac
done
game=${game:-$build/app/krakelino}
minimal=$build/bench/minimal_window
source "$root/bench/lib.sh"
need_programs "$game" "$minimal"
die() { echo "bench/idle.sh: $*" >&2; exit 1; }

export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/krakelino" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY SDL_AUDIODRIVER PULSE_SINK
export PULSE_SERVER=unix:$work/pulse.sock PULSE_CLIENTCONFIG=$work/client.conf
echo "autospawn = no" >"$PULSE_CLIENTCONFIG"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || die "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable >"$work/wm.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *window* ]] && break; sleep 0.05; done

rate=22050
cat >"$work/server.pa" <<EOT
load-module module-null-sink sink_name=bench rate=$rate channels=1
load-module module-suspend-on-idle timeout=1
load-module module-native-protocol-unix auth-anonymous=1 socket=$work/pulse.sock
set-default-sink bench
EOT
env -u DBUS_SESSION_BUS_ADDRESS pulseaudio -n -F "$work/server.pa" --daemonize=no --exit-idle-time=-1 \
  --disallow-exit --use-pid-file=no --realtime=no --high-priority=no >"$work/pulse.log" 2>&1 &
pulse=$!
pids+=($pulse)
for _ in $(seq 200); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null 2>&1 || die "the private PulseAudio server did not start"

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
sink_state() { pactl list sinks short | awk '$2 == "bench" { print $NF }'; }
has_stream() { pactl list sink-inputs | grep -q 'application.name = "Krakelino"'; }

# Measures $2 for `secs` seconds and prints one row named $1.
measure() {
  local hz t c p
  hz=$(getconf CLK_TCK)
  snapshot "$2" >"$work/before"
  snapshot "$pulse" >"$work/pulse-before"
  sleep "$secs"
  snapshot "$2" >"$work/after"
  snapshot "$pulse" >"$work/pulse-after"
  kill -0 "$2" 2>/dev/null || die "$1: the program ended"
  read -r t c < <(since "$work/before" "$work/after")
  read -r p _ < <(since "$work/pulse-before" "$work/pulse-after")
  awk -v n="$1" -v t="$t" -v c="$c" -v p="$p" -v hz="$hz" -v s="$secs" -v st="$(sink_state)" \
    -v th="$(ls /proc/"$2"/task | wc -l)" 'BEGIN {
      printf "%-28s %8.1f %12.1f %8d %14.1f   %s\n", n, 1000 * t / hz / s, c / s, th, 1000 * p / hz / s, st }'
}

wait_window() { # title -> id
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  die "no window titled '$1'"
}
# Waits (at most 10 s) until the sink holds no stream of the game and has gone to sleep ($1 =
# SUSPENDED), or at least stopped running.
wait_sink_idle() {
  for _ in $(seq 200); do
    # A pattern from a variable is matched as one word: "IDLE|SUSPENDED" needs the regex.
    ! has_stream && [[ $(sink_state) =~ ^(${1:-SUSPENDED})$ ]] && return 0
    sleep 0.05
  done
  return 1
}

echo "idle for ${secs} s each; private PulseAudio $(pulseaudio --version | awk '{print $2}'), null sink, suspend on idle after 1 s"
printf "%-28s %8s %12s %8s %14s   %s\n" "" "CPU ms/s" "switches/s" threads "server ms/s" "sink"

# ---- The minimal window -------------------------------------------------------------------------
"$minimal" >"$work/minimal.log" 2>&1 &
mpid=$!
pids+=($mpid)
wait_window Minimal >/dev/null
sleep 1  # past its start-up
wait_sink_idle || true
measure "minimal window" "$mpid"
kill "$mpid"
wait "$mpid" 2>/dev/null || true

# ---- The game ---------------------------------------------------------------------------------------
# The player starts against the strong computer, which ends most games with a win of its own.
printf '[Config]\r\nStart=0\r\nModus=1\r\n' >"$XDG_CONFIG_HOME/krakelino/KRK.Ini"
"$game" >"$work/game.log" 2>&1 &
gpid=$!
pids+=($gpid)
main=$(wait_window Krakelino)
sleep 1  # past its start-up and its first paint
wait_sink_idle || true
measure "game, before any sound" "$gpid"

rec=$work/rec.raw
parec --device=bench.monitor --format=u8 --rate=$rate --channels=1 --latency-msec=20 --raw >"$rec" 2>"$work/parec.log" &
recorder=$!
pids+=($recorder)
for _ in $(seq 200); do [ -s "$rec" ] && break; sleep 0.05; done
pos() { stat -c %s "$rec"; }
boxes='^(Fehler|Krakelino!|Rudi Ratlos!|Tja, tja\.\.\.)$'

# Plays the digits in cell order until a game ends with a sound; sets AT to the recording
# position at the press that ended it, and BOX to the milliseconds from that press to its
# result box showing. A press that brings no box within 3 s is taken for one the game goes on
# after (the computer answers inside it); a box that comes later than that is closed unmeasured.
boxes_shown() { xdotool search --onlyvisible --name "$boxes" getwindowname 2>/dev/null | head -n1 || true; }
play_to_sound() {
  local d at title t0 end
  for _ in $(seq 20); do
    for d in 1 2 3 4 5 6 7 8 9; do
      title=$(boxes_shown)
      if [ -n "$title" ]; then xdotool key Return; sleep 0.2; continue 2; fi
      at=$(pos)
      t0=${EPOCHREALTIME/./}
      xdotool windowactivate --sync "$main" key "$d"
      title=""
      end=$((t0 + 3000000))
      while [ "${EPOCHREALTIME/./}" -lt "$end" ]; do
        title=$(boxes_shown)
        [ -n "$title" ] && break
        sleep 0.02
      done
      case $title in
        "") ;;
        Fehler) xdotool key Return; sleep 0.1 ;;
        "Tja, tja...") xdotool key Return; sleep 0.1; continue 2 ;;
        *) AT=$at; BOX=$(( (${EPOCHREALTIME/./} - t0) / 1000 )); xdotool key Return; return 0 ;;
      esac
    done
  done
  die "no game ended with a sound"
}

# The first sample above silence from $1 on, in samples after $1; waits for 3 s of recording.
first_sound() {
  for _ in $(seq 200); do [ "$(pos)" -ge $(($1 + 3 * rate)) ] && break; sleep 0.05; done
  head -c $(($1 + 3 * rate)) "$rec" | tail -c +$(($1 + 1)) | od -An -v -tu1 -w1 |
    awk '!found && ($1 > 130 || $1 < 126) { print NR - 1; found = 1 } END { if (!found) print -1 }'
}

starts=() shown=()
for i in $(seq "$wins"); do
  play_to_sound
  n=$(first_sound "$AT")
  [ "$n" -ge 0 ] || die "no sound on the sink after the press that ended game $i"
  starts+=("$n")
  shown+=("$BOX")
  # Played out: the stream gone and the sink idle again (a game that keeps it open waits here
  # in vain; its figures below say so).
  wait_sink_idle 'IDLE|SUSPENDED' || true
done
# The recording ends, so that the sink may sleep if the game lets it.
kill "$recorder"
wait "$recorder" 2>/dev/null || true
wait_sink_idle || true
measure "game, after a win sound" "$gpid"

# From the key to the box on the screen, as xdotool finds it: the poll adds up to some 20 ms
# and the start of a program or two.
printf '%s\n' "${shown[@]}" | sort -n | awk -v w="$wins" '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  p = int(0.95 * NR); if (p < 0.95 * NR) p++
  printf "press that ends a game to its result box on the screen: median %.0f ms, p95 %.0f ms, range %.0f to %.0f ms (%d games)\n",
    m, v[p], v[1], v[NR], w }'
printf '%s\n' "${starts[@]}" | sort -n | awk -v r=$rate -v w="$wins" '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  p = int(0.95 * NR); if (p < 0.95 * NR) p++
  printf "press that ends a game to its first sample on the sink: median %.0f ms, p95 %.0f ms, range %.0f to %.0f ms (%d games, each after the sink went idle)\n",
    1000 * m / r, 1000 * v[p] / r, 1000 * v[1] / r, 1000 * v[NR] / r, w }'

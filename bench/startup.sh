#!/usr/bin/env bash
# Start-up time and peak memory of the game against a minimal Qt window of the same build,
# whole runs measured from outside by firstpaint on a private Xvfb.
#
#   bench/startup.sh [-n RUNS] [-b BUILD_DIR] [-g GAME] [--no-wm] [--audio pulse|none] [--settle MS]
#
# Runs the two programs alternately RUNS times each (21 unless told); the first run of each is
# a warm-up and is left out. Prints the medians and the ratios game / minimal. -g measures
# another build of the game against the same minimal window. The CPU time to the first paint
# is printed too: on a busy machine it wavers less than the wall-clock time.
#
# Audio: "pulse" (the default) starts a private PulseAudio server with a null sink, so the game
# opens its sound device the way it does on a desktop, and no missing or hanging sound server
# can stretch a run; "none" leaves no server to reach (SDL gives up and the game stays silent).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=21
build=$root/build-bench
game=
wm=openbox
audio=pulse
settle=1000
while [ $# -gt 0 ]; do
  case $1 in
    -n) runs=$2; shift 2 ;;
    -b) build=$2; shift 2 ;;
    -g) game=$2; shift 2 ;;
    --no-wm) wm=none; shift ;;
    --audio) audio=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    *) echo "usage: $0 [-n RUNS] [-b BUILD_DIR] [-g GAME] [--no-wm] [--audio pulse|none] [--settle MS]" >&2; exit 2 ;;
  esac
done
[ "$runs" -ge 2 ] || { echo "need at least 2 runs (the first is a warm-up)" >&2; exit 2; }

harness=$build/bench/firstpaint
GAME=${game:-$build/app/krakelino}
minimal=$build/bench/minimal_window
source "$root/bench/lib.sh"
need_programs "$harness" "$GAME" "$minimal"

if [ "$wm" = openbox ]; then
  command -v openbox >/dev/null || { echo "openbox is missing (scripts/setup, or --no-wm)" >&2; exit 1; }
  start_x
else
  start_xvfb
fi

case $audio in
  pulse)
    start_pulse
    audio_note="private PulseAudio $(pulseaudio --version | awk '{print $2}') with a null sink"
    ;;
  none)
    # SDL left to choose, with no server to find; no client spawns one of its own.
    unset SDL_AUDIODRIVER
    export PULSE_SERVER=unix:$WORK/no-such-server PULSE_CLIENTCONFIG=$WORK/client.conf
    echo "autospawn = no" >"$PULSE_CLIENTCONFIG"
    audio_note="no sound server reachable (PULSE_SERVER points nowhere; SDL tries its other drivers)"
    ;;
  *) echo "--audio pulse or none" >&2; exit 2 ;;
esac

measure() { # name program
  local out
  : >"$WORK/harness.log"
  if ! out=$("$harness" --settle "$settle" "$2" 2>"$WORK/harness.log"); then
    # One more try, so that a single stray run does not throw away the others; reported.
    echo "a run of $1 failed, trying once more: $(grep firstpaint: "$WORK/harness.log")" >&2
    if ! out=$("$harness" --settle "$settle" "$2" 2>"$WORK/harness.log"); then
      echo "run of $1 failed again:" >&2
      cat "$WORK/harness.log" >&2
      exit 1
    fi
  fi
  echo "$1 $out" >>"$WORK/results"
}

for i in $(seq "$runs"); do
  # A fresh settings folder each time: every run starts as a first start.
  rm -rf "$XDG_CONFIG_HOME"; mkdir -p "$XDG_CONFIG_HOME"
  if [ $((i % 2)) -eq 1 ]; then
    measure game "$GAME"; measure minimal "$minimal"
  else
    measure minimal "$minimal"; measure game "$GAME"
  fi
done

field() { # name key -> values of the measured runs, the warm-up left out
  awk -v n="$1" -v k="$2" '$1 == n { seen++; if (seen == 1) next
    for (i = 2; i <= NF; i++) { split($i, kv, "="); if (kv[1] == k) print kv[2] } }' "$WORK/results"
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

gt=$(field game first_paint_ms | median)
mt=$(field minimal first_paint_ms | median)
gm=$(field game peak_kib | median)
mm=$(field minimal peak_kib | median)
gh=$(field game hwm_at_paint_kib | median)
mh=$(field minimal hwm_at_paint_kib | median)
gmap=$(field game map_ms | median)
mmap=$(field minimal map_ms | median)
gc=$(field game cpu_at_paint_ms | median)
mc=$(field minimal cpu_at_paint_ms | median)

echo "start-up, $((runs - 1)) runs of each after a warm-up; window manager: $wm; audio: $audio_note; settle ${settle} ms"
awk -v gt="$gt" -v mt="$mt" -v gm="$gm" -v mm="$mm" -v gh="$gh" -v mh="$mh" -v gmap="$gmap" -v mmap="$mmap" \
  -v gc="$gc" -v mc="$mc" 'BEGIN {
  printf "first paint: game %.1f ms, minimal %.1f ms, ratio %.2f\n", gt, mt, gt / mt
  printf "CPU time to first paint: game %.1f ms, minimal %.1f ms, ratio %.2f\n", gc, mc, gc / mc
  printf "peak memory: game %.1f MiB, minimal %.1f MiB, ratio %.3f\n", gm / 1024, mm / 1024, gm / mm
  printf "peak memory at first paint: game %.1f MiB, minimal %.1f MiB, ratio %.3f\n", gh / 1024, mh / 1024, gh / mh
  printf "window mapped: game %.1f ms, minimal %.1f ms\n", gmap, mmap
}'
if [ -n "${KEEP_RESULTS:-}" ]; then cp "$WORK/results" "$KEEP_RESULTS"; fi

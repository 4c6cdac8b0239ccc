#!/usr/bin/env bash
# What the player meets after a press, timed from outside the game by play_probe on a private
# Xvfb with openbox and a private PulseAudio (a null sink that sleeps after 1 s without a
# stream, on real-time priority as a desktop's): the press sent through XTEST, then the stone in the window's pixels, the result box's
# MapNotify, and the first sample of the sound on the sink's monitor, recorded in 5 ms fragments.
# Median and p95, first without a load of the bench's own, then at a load of twice the cores:
# busy loops, as many as bring the load already there (the 1-minute load average) up to twice
# the cores, or LOOPS of them. The player starts against the strong computer, which wins most
# games.
#
#   bench/game_end.sh [-b BUILD_DIR] [-g GAME] [-n GAMES] [-l LOOPS]
#
# GAMES (20 unless told) games ended with a sound in each condition, after one game to warm up.
# Prints a REGRESSION line, and ends with status 1, when the first sample comes later than 50 ms
# (median) or 100 ms (p95).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
game=
games=20
loops=
while [ $# -gt 0 ]; do
  case $1 in
    -b) build=$2; shift 2 ;;
    -g) game=$2; shift 2 ;;
    -n) games=$2; shift 2 ;;
    -l) loops=$2; shift 2 ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-g GAME] [-n GAMES] [-l LOOPS]" >&2; exit 2 ;;
  esac
done
GAME=${game:-$build/app/krakelino}
PROBE=$build/bench/play_probe
source "$root/bench/lib.sh"
source "$root/bench/probe.sh"
need_programs "$GAME" "$PROBE"

start_pulse "$PROBE_RATE" suspend=1 realtime
start_x
write_ini '[Config]' Start=0 Modus=1
start_game
start_probe
probe_game
echo "first game (not counted): $LAST_END"

# Plays until `games` games have ended with a sound (at most three times as many in all).
play_games() {
  local sounds=0 played=0
  while [ $sounds -lt "$games" ] && [ $played -lt $((3 * games)) ]; do
    probe_game
    played=$((played + 1))
    [[ $LAST_END == *"sound_ms=none"* ]] || sounds=$((sounds + 1))
  done
}

# For each line on standard input with both keys $1 and $2 (neither "none"): $1 - $2.
apart() {
  awk -v a="$1" -v b="$2" '{ x = y = "none"; for (i = 1; i <= NF; i++) { split($i, kv, "=")
      if (kv[1] == a) x = kv[2]; if (kv[1] == b) y = kv[2] } if (x != "none" && y != "none") print x - y }'
}

# The figures of the probe's lines from line $2 on, under the heading $1.
report() {
  local lines m p
  lines=$(tail -n +"$2" "$WORK/probe.out")
  echo "== $1 ($(grep -c '^end' <<<"$lines") games, $(grep -c '^move' <<<"$lines") presses the game went on after)"
  show() { read -r m p < <(median_p95); printf '  %-52s median %6s ms, p95 %6s ms\n' "$1" "$m" "$p"; }
  awk '/^move/' <<<"$lines" | values stone_ms | show "press -> its stone, the game going on"
  awk '/^move/' <<<"$lines" | values answer_ms | show "press -> the computer's answer"
  awk '/^end/' <<<"$lines" | values last_stone_ms | show "press -> the game-ending stone"
  awk '/^end/' <<<"$lines" | values box_ms | show "press -> result box mapped"
  awk '/^end/' <<<"$lines" | apart last_stone_ms box_ms | show "game-ending stone after the box (negative: before)"
  awk '/^end/' <<<"$lines" | apart last_stone_ms sound_ms | show "game-ending stone after the first sample"
  read -r m p < <(awk '/^end/' <<<"$lines" | values sound_ms | median_p95)
  printf '  %-52s median %6s ms, p95 %6s ms\n' "press -> first sample on the sink" "$m" "$p"
  within "$m" 50 || regression "$1: press to first sample, median $m ms (at most 50 ms)"
  within "$p" 100 || regression "$1: press to first sample, p95 $p ms (at most 100 ms)"
}

loadavg() { cut -d' ' -f1 /proc/loadavg; }
cores=$(nproc)
from=$(($(wc -l <"$WORK/probe.out") + 1))
before=$(loadavg)
play_games
report "no load of the bench's own (load average $before before, $(loadavg) after)" "$from"

before=$(loadavg)
[ -n "$loops" ] || loops=$(awk -v l="$before" -v c="$cores" 'BEGIN { n = 2 * c - int(l); print (n > 0 ? n : 0) }')
from=$(($(wc -l <"$WORK/probe.out") + 1))
start_busy "$loops"
play_games
after=$(loadavg)
stop_busy
report "$loops busy loops on $cores cores (load average $before before, $after after)" "$from"
stop_probe
[ "$REGRESSIONS" = 0 ]

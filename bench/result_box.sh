#!/usr/bin/env bash
# From the press that ends a game to its result box, which opens once the game's tally is in
# KRK.Ini (or at the store's bound): press_bench's "to-box" lines, with KRK.Ini on this machine's
# own disk, first quiet and then beside another program that writes and syncs a file of its own
# on the same file system, as a download or a build does, which makes every sync wait its turn.
#
#   bench/result_box.sh [-n PRESSES] [-b BUILD_DIR] [-p PRESS_BENCH]
#
# PRESSES (600 unless told) per mode, after 20 warm-up presses; -p measures another build of
# press_bench (an older one, for a comparison).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
presses=600
build=$root/build-bench
program=
while [ $# -gt 0 ]; do
  case $1 in
    -n) presses=$2; shift 2 ;;
    -b) build=$2; shift 2 ;;
    -p) program=$2; shift 2 ;;
    *) echo "usage: $0 [-n PRESSES] [-b BUILD_DIR] [-p PRESS_BENCH]" >&2; exit 2 ;;
  esac
done
program=${program:-$build/bench/press_bench}
GAME=$program # no game of its own: press_bench holds the window
source "$root/bench/lib.sh"
need_programs "$program"

# The scratch folder is on the disk that holds the temporary folder; so is the other file.

echo "== press to result box, KRK.Ini on $(df --output=fstype "$WORK" | tail -1) ($WORK), quiet"
"$program" "$presses" 20 | grep -E 'to-box|game-end'

# 4 MiB written and synced, again and again, until the measurement is done.
python3 "$root/bench/sync_loop.py" "$WORK/other-file" &
PIDS+=($!)
echo "== press to result box, the same disk while another program writes and syncs a file on it"
"$program" "$presses" 20 | grep -E 'to-box|game-end'

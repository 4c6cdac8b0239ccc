# Steps the bench scripts share. The X server, window manager, sound server, the scratch folder
# with the processes started for a measurement (all ended when the script ends) and the waits
# are the end-to-end tests' own (tests/e2e/lib.sh): one harness for both. Set before sourcing:
# root (the source tree) and GAME (the game measured).

# shellcheck source=../tests/e2e/lib.sh
source "$root/tests/e2e/lib.sh"

# Ends the script unless each of "$@" is a program that has been built.
need_programs() {
  local f
  for f in "$@"; do
    [ -x "$f" ] || { echo "missing $f (build first: bench/run)" >&2; exit 1; }
  done
}

# The median and the 95th percentile of the numbers on standard input, as "median p95".
median_p95() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "none none"; exit }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    p = int(0.95 * NR); if (p < 0.95 * NR) p++
    printf "%.1f %.1f\n", m, v[p] }'
}

# Starts $1 busy loops beside the measurement, each a process of its own (BUSY holds them),
# until stop_busy.
BUSY=()
start_busy() {
  local i
  for ((i = 0; i < $1; i++)); do
    bash -c 'while :; do :; done' &
    BUSY+=($!)
    PIDS+=($!)
  done
}
stop_busy() {
  local p
  for p in "${BUSY[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${BUSY[@]}"; do wait "$p" 2>/dev/null || true; done
  BUSY=()
}

# Regressions found so far, printed as they are found; the script ends with status 1 if any.
REGRESSIONS=0
regression() {
  echo "REGRESSION: $*"
  REGRESSIONS=$((REGRESSIONS + 1))
}
# True when $1 <= $2 (numbers with decimals); "none" is never within.
within() { awk -v x="$1" -v b="$2" 'BEGIN { exit !(x != "none" && x + 0 <= b + 0) }'; }

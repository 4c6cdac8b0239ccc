# Steps the bench scripts share: the programs they measure, and a scratch folder with the
# processes started for a measurement, all gone when the script ends.

# Ends the script unless each of "$@" is a program that has been built.
need_programs() {
  local f
  for f in "$@"; do
    [ -x "$f" ] || { echo "missing $f (build first: bench/run)" >&2; exit 1; }
  done
}

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

#!/usr/bin/env bash
# The layer check (scripts/check-layers) on a small tree of three parts, each case a fault
# planted in the tree or in the build's account of its targets: a tree that keeps its table
# passes, and each fault fails with the line that names it.
set -euo pipefail
check=${SOURCE_DIR:?}/scripts/check-layers
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# low at the bottom, mid above it, high on top with Qt; side takes low/Api.h alone.
fixture() {
  rm -rf "$tmp/src" "$tmp/build"
  mkdir -p "$tmp/src/scripts" "$tmp/src/low" "$tmp/src/mid" "$tmp/src/high" "$tmp/src/side" "$tmp/build"
  cat >"$tmp/src/scripts/layers.txt" <<'TABLE'
library Qt Qt6::*
low   -
mid   low
high  mid low Qt
side  low/Api.h
TABLE
  echo '#pragma once' >"$tmp/src/low/Low.h"
  echo '#pragma once' >"$tmp/src/low/Api.h"
  echo '#include "low/Low.h"' >"$tmp/src/low/Low.cpp"
  printf '#pragma once\n#include "low/Low.h"\n' >"$tmp/src/mid/Mid.h"
  echo '#include "mid/Mid.h"' >"$tmp/src/mid/Mid.cpp"
  echo '#include "mid/Mid.h"' >"$tmp/src/high/High.cpp"
  echo '#include "low/Api.h"' >"$tmp/src/side/Side.cpp"
  low='"low": []'
  mid='"mid": ["low"]'
  high='"high": ["mid", "low", "Qt6::Widgets", "Qt6::Core"]'
  side='"side": []'
}

json() {
  local entries=() target name links
  for target in "$low" "$mid" "$high" "$side" "$@"; do
    name=${target%%\":*}
    name=${name#\"}
    links=${target#*: }
    entries+=("{\"name\": \"$name\", \"dir\": \"$tmp/src/$name\", \"sources\": [\"$tmp/src/$name/${name^}.cpp\"], \"links\": $links}")
  done
  local IFS=,
  echo "{\"root\": \"$tmp/src\", \"targets\": [${entries[*]}]}" >"$tmp/build/layers.json"
}

# What each case plants, and the line the check must give (none: it must pass).
cases=(
  'the table kept||'
  'an include from below|echo "#include \"high/High.cpp\"" >>"$tmp/src/low/Low.h"|low/Low.h includes high/High.cpp: low may not use high'
  'Qt through another target|mid='"'"'"mid": ["low", "qtuser", "Qt6::Core"]'"'"'|mid links or compiles Qt6::Core: mid may not use Qt'
  'an include of a part not linked|mid='"'"'"mid": []'"'"'|mid: mid/Mid.h includes low/Low.h, but mid links nothing of low'
  'more of a part than the header taken alone|echo "#include \"low/Low.h\"" >>"$tmp/src/side/Side.cpp"|side/Side.cpp includes low/Low.h: side may not use low'
  'a part linked that the table does not name|side='"'"'"side": ["mid", "low"]'"'"'|side links or compiles mid: side may not use mid'
  'a line that leads back up|echo "low high" >>"$tmp/src/scripts/layers.txt"|the table runs back up: low -> high -> mid -> low'
  'a folder with no line|mkdir -p "$tmp/src/extra"; extra='"'"'"extra": []'"'"'|extra stands in extra/, which has no line in the table'
)

failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r what plant expected <<<"$c"
  fixture
  extra=
  eval "$plant"
  if [ -n "$extra" ]; then json "$extra"; else json; fi
  if out=$("$check" "$tmp/build" 2>&1); then rc=0; else rc=$?; fi
  if [ -z "$expected" ]; then
    [ "$rc" -eq 0 ] || { echo "FAIL $what: the check refused it:"; echo "$out"; failed=1; }
  elif [ "$rc" -eq 0 ] || ! grep -qF "$expected" <<<"$out"; then
    echo "FAIL $what: expected \"$expected\", got (exit $rc):"
    echo "$out"
    failed=1
  fi
done
exit $failed

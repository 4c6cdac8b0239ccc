#!/usr/bin/env bash
# The layer check (scripts/check-layers) on a small tree of three parts, each case a fault
# planted in the tree, in the build's account of its targets, or in the tree's CMake files (then
# the account is the one that scripts/layers.cmake writes at a configure): a tree that keeps its
# table passes, and each fault fails with the line that names it.
set -euo pipefail
check=${SOURCE_DIR:?}/scripts/check-layers
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# low at the bottom, mid above it, high on top with Qt; side takes low/Api.h alone.
fixture() {
  rm -rf "$tmp/src" "$tmp/build"
  mkdir -p "$tmp/src/scripts" "$tmp/src/low" "$tmp/src/mid" "$tmp/src/high" "$tmp/src/side" "$tmp/build"
  cat >"$tmp/src/scripts/layers.txt" <<'TABLE'
library Qt Qt6::* */libQt6*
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
  # The same targets in CMake, with stand-ins for Qt's.
  cat >"$tmp/src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(fixture LANGUAGES CXX)
add_library(Qt6::Core INTERFACE IMPORTED)
add_library(Qt6::Widgets INTERFACE IMPORTED)
target_link_libraries(Qt6::Widgets INTERFACE Qt6::Core)
foreach(part low mid high side)
  add_subdirectory(\${part})
endforeach()
target_link_libraries(mid PRIVATE low)
target_link_libraries(high PRIVATE mid low Qt6::Widgets)
include(faults.cmake OPTIONAL)
include(${SOURCE_DIR}/scripts/layers.cmake)
krk_write_layers(\${PROJECT_BINARY_DIR}/layers.json)
CMAKE
  for part in low mid high side; do
    echo "add_library($part STATIC ${part^}.cpp)" >"$tmp/src/$part/CMakeLists.txt"
  done
  configured=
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

# A line for the tree's CMake files: the check then reads what a configure wrote, in a build
# folder of its own that keeps what CMake found of the compiler from one case to the next.
cmake_line() {
  echo "$1" >>"$tmp/src/faults.cmake"
  configured=1
}

# What each case plants, and the line the check must give (none: it must pass).
cases=(
  'the table kept||'
  'the table kept, as configured|cmake_line ""|'
  'an include from below|echo "#include \"high/High.cpp\"" >>"$tmp/src/low/Low.h"|low/Low.h includes high/High.cpp: low may not use high'
  'an include in angle brackets|echo "#include <mid/Mid.h>" >>"$tmp/src/low/Low.cpp"|low/Low.cpp includes mid/Mid.h: low may not use mid'
  'Qt behind a nested generator expression|cmake_line "target_link_libraries(mid PRIVATE \$<\$<CONFIG:RelWithDebInfo>:Qt6::Core>)"|mid links or compiles Qt6::Core: mid may not use Qt'
  'Qt as a -l flag|cmake_line "target_link_options(low PRIVATE -lQt6Core)"|low links or compiles -lQt6Core: low may not use Qt'
  'Qt as a -l link item|cmake_line "target_link_libraries(low PRIVATE -lQt6Core)"|low links or compiles -lQt6Core: low may not use Qt'
  'a source of another part behind a generator expression|cmake_line "target_sources(low PRIVATE \$<\$<CONFIG:Debug>:\${CMAKE_CURRENT_SOURCE_DIR}/mid/Mid.cpp>)"|low links or compiles mid/Mid.cpp: low may not use mid'
  'Qt as the word after -l in an option|cmake_line "target_link_options(low PRIVATE \"SHELL:-l Qt6Core\")"|low links or compiles Qt6Core: low may not use Qt'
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
  build=$tmp/build
  if [ -n "$configured" ]; then
    build=$tmp/configured
    cmake -S "$tmp/src" -B "$build" >"$tmp/configure.log" 2>&1 ||
      { echo "FAIL $what: the fixture does not configure:"; cat "$tmp/configure.log"; failed=1; continue; }
  elif [ -n "$extra" ]; then json "$extra"; else json; fi
  if out=$("$check" "$build" 2>&1); then rc=0; else rc=$?; fi
  if [ -z "$expected" ]; then
    [ "$rc" -eq 0 ] || { echo "FAIL $what: the check refused it:"; echo "$out"; failed=1; }
  elif [ "$rc" -eq 0 ] || ! grep -qF "$expected" <<<"$out"; then
    echo "FAIL $what: expected \"$expected\", got (exit $rc):"
    echo "$out"
    failed=1
  fi
done
exit $failed

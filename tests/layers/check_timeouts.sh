#!/usr/bin/env bash
# The bound check (scripts/check-timeouts) on a small project of tests: one with a bound passes;
# a test without TIMEOUT, or with one that bounds nothing (0, which ctest takes for none, less
# than 0, not a number), fails, named on its own line.
set -euo pipefail
check=${SOURCE_DIR:?}/scripts/check-timeouts
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Each test's name and its TIMEOUT (- for none); the check must name the unbounded ones.
bounded=(sixty:60 a_tenth:0.1)
unbounded=(none:- zero:0 below_zero:-1 a_word:soon)

project() {
  mkdir -p "$tmp/src"
  {
    echo 'cmake_minimum_required(VERSION 3.25)'
    echo 'project(fixture LANGUAGES NONE)'
    echo 'enable_testing()'
    local test name bound
    for test in "$@"; do
      name=${test%%:*} bound=${test#*:}
      echo "add_test(NAME $name COMMAND true)"
      [ "$bound" = - ] || echo "set_tests_properties($name PROPERTIES TIMEOUT $bound)"
    done
  } >"$tmp/src/CMakeLists.txt"
  cmake -S "$tmp/src" -B "$tmp/build" >"$tmp/configure.log" 2>&1 || { cat "$tmp/configure.log"; exit 1; }
}

failed=0
project "${bounded[@]}"
out=$("$check" "$tmp/build" 2>&1) || { echo "FAIL: the bounded tests were refused:"; echo "$out"; failed=1; }

project "${bounded[@]}" "${unbounded[@]}"
if out=$("$check" "$tmp/build" 2>&1); then
  echo "FAIL: the unbounded tests passed"
  failed=1
fi
named=$(sed -n 's/^  //p' <<<"$out" | sort)
wanted=$(printf '%s\n' "${unbounded[@]%%:*}" | sort)
if [ "$named" != "$wanted" ]; then
  echo "FAIL: expected the check to name"; echo "$wanted"; echo "it said:"; echo "$out"
  failed=1
fi
exit $failed

#!/usr/bin/env bash
# Each configure preset configures (into a private directory) with the
# settings it promises, and has its build preset, and its test preset where
# it builds the tests; a build configured with no preset and no build type
# is a Release build.
#   presets_test.sh <source directory>
set -uo pipefail
source=$1
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cd "$source" || exit 1

# preset  expected cache entries
while read -r preset settings; do
  if ! cmake --preset "$preset" -B "$work/$preset" >"$work/$preset.log" 2>&1; then
    fail "preset $preset does not configure:"$'\n'"$(tail -n 5 "$work/$preset.log")"
    continue
  fi
  for setting in $settings; do
    grep -qE "^${setting%%=*}:[A-Z]+=${setting#*=}\$" "$work/$preset/CMakeCache.txt" || fail "preset $preset: no $setting"
  done
  cmake --build --list-presets 2>/dev/null | grep -q "\"$preset\"" || fail "no build preset $preset"
  if [[ $settings == *KALVERO_TESTS=ON* ]]; then
    ctest --list-presets 2>/dev/null | grep -q "\"$preset\"" || fail "no test preset $preset"
  fi
done <<'PRESETS'
default CMAKE_BUILD_TYPE=Release KALVERO_TESTS=OFF
tests CMAKE_BUILD_TYPE=RelWithDebInfo KALVERO_TESTS=ON KALVERO_WERROR=ON
sanitize CMAKE_BUILD_TYPE=Debug CMAKE_CXX_COMPILER=.*clang\+\+ KALVERO_TESTS=ON KALVERO_SANITIZE=ON KALVERO_FUZZ=OFF
fuzz CMAKE_BUILD_TYPE=Debug CMAKE_CXX_COMPILER=.*clang\+\+ KALVERO_TESTS=ON KALVERO_SANITIZE=ON KALVERO_FUZZ=ON
PRESETS

if cmake -S . -B "$work/plain" -DKALVERO_TESTS=OFF >"$work/plain.log" 2>&1; then
  grep -qx "CMAKE_BUILD_TYPE:STRING=Release" "$work/plain/CMakeCache.txt" ||
    fail "a build with no build type is $(grep '^CMAKE_BUILD_TYPE:' "$work/plain/CMakeCache.txt")"
else
  fail "a plain configure fails:"$'\n'"$(tail -n 5 "$work/plain.log")"
fi

((failures == 0)) && echo "every preset configures as it promises"
((failures == 0))

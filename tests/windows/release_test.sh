#!/usr/bin/env bash
# The Windows release: the zip holds the program, the README, the man page as
# text and the example file; the program needs no DLL but the system's, and
# run from the unpacked folder it checks the example file clean.
#   release_test.sh <build directory> <objdump> <wine command...>
set -uo pipefail
build=$1 objdump=$2
shift 2
wine=("$@")
name=kalvero-1.0-windows-x86_64
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --build "$build" --target windows_zip >"$work/build.log" 2>&1 || { tail -n 20 "$work/build.log"; exit 1; }
(cd "$work" && cmake -E tar xf "$build/$name.zip") || fail "the zip does not unpack"
listing=$(cd "$work/$name" && LC_ALL=C ls | paste -sd' ')
[[ $listing == "README.md dorvel.cfg kalvero.exe kalvero.txt" ]] || fail "the zip holds: $listing"
grep -q '^NAME$' "$work/$name/kalvero.txt" || fail "kalvero.txt is not the man page"
grep -q $'\b' "$work/$name/kalvero.txt" && fail "kalvero.txt has overstrikes"

dlls=$("$objdump" -p "$work/$name/kalvero.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | paste -sd' ')
[[ $dlls == "kernel32.dll msvcrt.dll shell32.dll" ]] || fail "kalvero.exe needs: $dlls"

(cd "$work/$name" && "${wine[@]}" ./kalvero.exe /c dorvel.cfg >"$work/check.txt") || fail "/c of the packed example: exit status $?"
grep -q "Checking: dorvel.cfg" "$work/check.txt" || fail "/c of the packed example says: $(head -c 300 "$work/check.txt")"

((failures == 0)) && echo "$name.zip holds what it should"
((failures == 0))

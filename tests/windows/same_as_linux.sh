#!/usr/bin/env bash
# The Windows program under Wine against the Linux build, run the same way
# in the example's folder: the same report bytes and exit status for /s, /l
# and /c, and a deletion leaves the same file bytes.
#   same_as_linux.sh <linux kalvero> <examples directory> <kalvero.exe> <wine command...>
set -uo pipefail
linux=$1 examples=$2 exe=$3
shift 3
wine=("$@")
if [ ! -x "$linux" ]; then
  echo "SKIP: no Linux build to compare with (KALVERO_LINUX_BINARY)"
  exit 77
fi
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for mode in /s /l /c; do
  (cd "$examples" && "$linux" "$mode" dorvel.cfg >"$work/linux.out"); linux_status=$?
  (cd "$examples" && "${wine[@]}" "$exe" "$mode" dorvel.cfg >"$work/wine.out"); wine_status=$?
  cmp -s "$work/linux.out" "$work/wine.out" || fail "$mode dorvel.cfg: the reports differ: $(cmp "$work/linux.out" "$work/wine.out")"
  [ "$linux_status" = "$wine_status" ] || fail "$mode dorvel.cfg: exit status $linux_status on Linux, $wine_status under Wine"
  [ -s "$work/linux.out" ] || fail "$mode dorvel.cfg: no report"
done

mkdir "$work/linux" "$work/wine"
cp "$examples/dorvel.cfg" "$work/linux/"
cp "$examples/dorvel.cfg" "$work/wine/"
delete=(/d /g "Mobile Address Book" /t "Content Column Info" dorvel.cfg)
(cd "$work/linux" && "$linux" "${delete[@]}" >"$work/linux.out"); linux_status=$?
(cd "$work/wine" && "${wine[@]}" "$exe" "${delete[@]}" >"$work/wine.out"); wine_status=$?
[ "$linux_status" = 0 ] || fail "the deletion on Linux: exit status $linux_status"
[ "$wine_status" = 0 ] || fail "the deletion under Wine: exit status $wine_status"
cmp -s "$work/linux.out" "$work/wine.out" || fail "the deletion's reports differ"
cmp -s "$examples/dorvel.cfg" "$work/wine/dorvel.cfg" && fail "the deletion under Wine changed nothing"
cmp -s "$work/linux/dorvel.cfg" "$work/wine/dorvel.cfg" || fail "the files after the deletion differ"
[ -e "$work/wine/dorvel.cfg-journal" ] && fail "the deletion under Wine left its journal"

((failures == 0)) && echo "the Windows program under Wine matches the Linux build"
((failures == 0))

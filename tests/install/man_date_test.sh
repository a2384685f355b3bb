#!/usr/bin/env bash
# The man page is dated with its source's date, not the build's:
# SOURCE_DATE_EPOCH when it is set, else the last commit's date.
#   man_date_test.sh <build_man.cmake>
set -uo pipefail
script=$1
for tool in scdoc cmake; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
printf 'PAGE(1)\n\n# NAME\n\npage - a page\n' >"$work/page.1.scd"
# date_of <environment>...: the date the script puts on the page.
date_of() {
  env "$@" cmake -DSCDOC="$(command -v scdoc)" -DINPUT="$work/page.1.scd" -DOUTPUT="$work/page.1" \
    -DGIT="$(command -v git)" -DSOURCE_DIR="$work/source" -P "$script" >/dev/null 2>&1 || echo "(failed)"
  sed -n 's/^\.TH "PAGE" "1" "\(.*\)"$/\1/p' "$work/page.1"
}

# A source tree whose last commit is of 3 February 2001.
mkdir "$work/source"
[[ $(date_of SOURCE_DATE_EPOCH=86400) == 1970-01-02 ]] || fail "SOURCE_DATE_EPOCH=86400 gives $(date_of SOURCE_DATE_EPOCH=86400)"
if command -v git >/dev/null; then
  if ! { git -C "$work/source" init -q && touch "$work/source/file" && git -C "$work/source" add file &&
      GIT_COMMITTER_DATE=2001-02-03T04:05:06Z GIT_AUTHOR_DATE=2001-02-03T04:05:06Z \
        git -C "$work/source" -c user.name=test -c user.email=test@example.com commit -qm first; }; then
    fail "cannot make the source tree's commit"
  fi
  [[ $(date_of -u SOURCE_DATE_EPOCH) == 2001-02-03 ]] || fail "the last commit's date gives $(date_of -u SOURCE_DATE_EPOCH)"
  [[ $(date_of SOURCE_DATE_EPOCH=86400) == 1970-01-02 ]] || fail "SOURCE_DATE_EPOCH does not win over the commit"
else
  echo "git is not installed: the commit's date is not tried"
fi

((failures == 0)) && echo "the man page carries its source's date"
((failures == 0))

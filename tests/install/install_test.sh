#!/usr/bin/env bash
# cmake --install lays out the program, its man page, its completion and its
# documents, and the installed program runs from there. The man page is
# compressed and names the documents where this install put them; the
# package's own changelog and lintian overrides are not installed.
#   install_test.sh <build directory> <source directory> <man page, or "">
set -uo pipefail
build=$1 source=$2 page=$3
prefix=$(mktemp -d) || exit 1
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install exits $?"; exit 1; }

want="bin/kalvero
share/bash-completion/completions/kalvero
share/doc/kalvero/README.md
share/doc/kalvero/copyright
share/doc/kalvero/dorvel.cfg
share/doc/kalvero/kalvero-1.schema.json"
[[ -n $page ]] && want+=$'\n'"share/man/man1/kalvero.1.gz"
got=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
[[ $got == "$(sort <<<"$want")" ]] || fail "installed files:"$'\n'"$got"

[[ -x $prefix/bin/kalvero ]] || fail "bin/kalvero is not executable"
[[ $("$prefix/bin/kalvero" --version) == "KALVERO 1.0" ]] || fail "the installed program's --version"
cmp -s "$source/completion/kalvero.bash" "$prefix/share/bash-completion/completions/kalvero" || fail "completion differs"
cmp -s "$source/examples/dorvel.cfg" "$prefix/share/doc/kalvero/dorvel.cfg" || fail "example file differs"
cmp -s "$source/schema/kalvero-1.schema.json" "$prefix/share/doc/kalvero/kalvero-1.schema.json" || fail "schema differs"
if [[ -n $page ]]; then
  # The built page names the documents' folder of the build's prefix; the
  # installed one names this install's, and differs in nothing else.
  built=$(grep -o '/[^ ]*share/doc/kalvero/' "$page" | sort -u)
  [[ $built == */share/doc/kalvero/ && $(wc -l <<<"$built") == 1 ]] || fail "the built page names: $built"
  [[ $built == "$prefix/share/doc/kalvero/" ]] && fail "the test's prefix is the build's"
  installed=$(gzip -dc "$prefix/share/man/man1/kalvero.1.gz") || fail "the man page is no gzip file"
  # Each full stop of a path is written ".\&" in the page.
  wanted=$prefix/share/doc/kalvero/
  wanted=${wanted//./'.\&'}
  expected=$(<"$page")
  [[ $installed == "${expected//"$built"/"$wanted"}" ]] || fail "man page differs"
fi
# The installed example file passes the check.
"$prefix/bin/kalvero" /c "$prefix/share/doc/kalvero/dorvel.cfg" | grep -qx "No problems found." || fail "/c on the example"

((failures == 0)) && echo "install tree as expected"
((failures == 0))

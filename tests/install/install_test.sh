#!/usr/bin/env bash
# cmake --install lays out the program, its man page, its completion and its
# documents, and the installed program runs from there.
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
share/doc/kalvero/dorvel.cfg
share/doc/kalvero/kalvero-1.schema.json"
[[ -n $page ]] && want+=$'\n'"share/man/man1/kalvero.1"
got=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
[[ $got == "$(sort <<<"$want")" ]] || fail "installed files:"$'\n'"$got"

[[ -x $prefix/bin/kalvero ]] || fail "bin/kalvero is not executable"
[[ $("$prefix/bin/kalvero" --version) == "KALVERO 1.0" ]] || fail "the installed program's --version"
cmp -s "$source/completion/kalvero.bash" "$prefix/share/bash-completion/completions/kalvero" || fail "completion differs"
cmp -s "$source/examples/dorvel.cfg" "$prefix/share/doc/kalvero/dorvel.cfg" || fail "example file differs"
cmp -s "$source/schema/kalvero-1.schema.json" "$prefix/share/doc/kalvero/kalvero-1.schema.json" || fail "schema differs"
[[ -z $page ]] || cmp -s "$page" "$prefix/share/man/man1/kalvero.1" || fail "man page differs"
# The installed example file passes the check.
"$prefix/bin/kalvero" /c "$prefix/share/doc/kalvero/dorvel.cfg" | grep -qx "No problems found." || fail "/c on the example"

((failures == 0)) && echo "install tree as expected"
((failures == 0))

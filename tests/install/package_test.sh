#!/usr/bin/env bash
# cpack -G DEB makes kalvero_1.0-1_<arch>.deb with its fields, the man page
# and the completion, which lintian passes with no error and no warning;
# unpacked into a private root, the program runs from there.
#   package_test.sh <build directory> <man page, or "">
set -uo pipefail
build=$1 page=$2
command -v dpkg-deb >/dev/null || { echo "SKIP: dpkg-deb is not installed"; exit 77; }
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack exits"; exit 1; }
deb=$work/out/kalvero_1.0-1_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { ls "$work/out"; echo "FAIL: no $deb"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == kalvero ]] || fail "Package: $(field Package)"
[[ $(field Version) == 1.0-1 ]] || fail "Version: $(field Version)"
[[ $(field Section) == utils ]] || fail "Section: $(field Section)"
[[ $(field Description | head -n1) == "inspect, check and edit the Dorvel mail configuration file" ]] ||
  fail "Description synopsis: $(field Description | head -n1)"
(($(field Description | wc -l) >= 2)) || fail "no extended description"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
[[ $(field Recommends) == bash-completion ]] || fail "Recommends: $(field Recommends)"

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in ./usr/bin/kalvero ./usr/share/bash-completion/completions/kalvero \
    ./usr/share/doc/kalvero/README.md ./usr/share/doc/kalvero/dorvel.cfg ./usr/share/doc/kalvero/kalvero-1.schema.json \
    ./usr/share/doc/kalvero/copyright ./usr/share/doc/kalvero/changelog.Debian.gz ./usr/share/lintian/overrides/kalvero; do
  grep -qx -- "$file" <<<"$contents" || fail "$file not in the package"
done
if [[ -n $page ]]; then
  grep -qx -- ./usr/share/man/man1/kalvero.1.gz <<<"$contents" || fail "the compressed man page is not in the package"
fi

# Debian's linter finds no error and no warning (its notes are let be).
if command -v lintian >/dev/null; then
  lint=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian:"$'\n'"$lint"
else
  echo "lintian is not installed: the package is not linted"
fi

root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
doc=$root/usr/share/doc/kalvero
head -n 1 "$doc/copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "the copyright file is not in the machine-readable format"
[[ $(gzip -dc "$doc/changelog.Debian.gz" | head -n 1) == "kalvero (1.0-1) "* ]] ||
  fail "changelog.Debian.gz does not begin with this version"
# The packaged man page names the documents where the package puts them.
if [[ -n $page ]]; then
  named=$(gzip -dc "$root/usr/share/man/man1/kalvero.1.gz" | grep -o '/[a-z/]*share/doc/kalvero/' | sort -u)
  [[ $named == /usr/share/doc/kalvero/ ]] || fail "the packaged man page names: $named"
fi
[[ $("$root/usr/bin/kalvero" --version) == "KALVERO 1.0" ]] || fail "the packaged program's --version"
# Depends names the runtime packages of the shared libraries the program
# needs, and nothing when it needs none.
needed=$(readelf -d "$root/usr/bin/kalvero" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
depends=$(field Depends)
if [[ -z $needed ]]; then
  [[ -z $depends ]] || fail "a program without shared libraries, yet Depends: $depends"
else
  [[ $depends == *libc6* ]] || fail "Depends: $depends (needs: $needed)"
  [[ $needed != *libstdc++* || $depends == *libstdc++6* ]] || fail "Depends: $depends (needs: $needed)"
fi
# A plain copy of the program, alone in a directory, runs with an empty
# environment.
{ mkdir "$work/copy" && cp "$root/usr/bin/kalvero" "$work/copy/"; } || fail "copy"
[[ $(cd "$work/copy" && env -i ./kalvero /l "$root/usr/share/doc/kalvero/dorvel.cfg") == \
   "$("$build/kalvero" /l "$root/usr/share/doc/kalvero/dorvel.cfg")" ]] || fail "a plain copy of the program"
listing=$("$root/usr/bin/kalvero" /l "$root/usr/share/doc/kalvero/dorvel.cfg")
[[ $listing == "$("$build/kalvero" /l "$root/usr/share/doc/kalvero/dorvel.cfg")" ]] ||
  fail "the packaged program lists the example differently"
bash -c 'source "$1" && complete -p kalvero' _ "$root/usr/share/bash-completion/completions/kalvero" >/dev/null ||
  fail "the packaged completion does not load"

((failures == 0)) && echo "package $(basename "$deb") as expected"
((failures == 0))

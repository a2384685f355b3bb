#!/usr/bin/env bash
# The bash completion and the project's own scripts (the CI entry, the test
# command, the Wine runner and these tests) draw no finding from shellcheck.
#   bash shellcheck_test.sh <source directory>
set -uo pipefail
command -v shellcheck >/dev/null || { echo "SKIP: shellcheck is not installed"; exit 77; }
cd "$1" || exit 1
scripts=(completion/kalvero.bash .ci/run tools/run-tests tools/damage-sweep cmake/wine-run.sh tests/install/*.sh)
if findings=$(shellcheck --severity=style "${scripts[@]}" 2>&1); then
  echo "shellcheck: nothing in ${#scripts[@]} scripts"
else
  echo "$findings"
  exit 1
fi

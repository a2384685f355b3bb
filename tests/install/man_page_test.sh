#!/usr/bin/env bash
# The man page: mandoc's lint and man's own rendering say nothing at all,
# the usual sections come in order, and it documents the very options the
# README's option table and the program's usage text name.
#   man_page_test.sh <kalvero.1> <README.md> <kalvero binary>
set -uo pipefail
page=$1 readme=$2 binary=$3
for tool in mandoc man; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

lint=$(mandoc -T lint -W style "$page" 2>&1) || fail "mandoc -T lint exits $?"
[[ -z $lint ]] || fail "mandoc -T lint says:"$'\n'"$lint"

rendered=$(MANWIDTH=80 MANPAGER=cat man --warnings -E UTF-8 -l "$page" 2>"$page.warnings") || fail "man -l exits $?"
[[ -s $page.warnings ]] && fail "man -l warns:"$'\n'"$(cat "$page.warnings")"
rm -f "$page.warnings"

# The sections, each once and in this order.
headings=$(grep -E '^[A-Z][A-Z ]+$' <<<"$rendered" | paste -sd'|')
want="NAME|SYNOPSIS|DESCRIPTION|OPTIONS|THE CHECK|EXIT STATUS|FILES|WHAT IS NEVER CHANGED|EXAMPLES|SEE ALSO"
[[ $headings == "$want" ]] || fail "sections: $headings"

# Every exit status has its entry, and the entries stand in order.
statuses=$(sed -n '/^EXIT STATUS$/,/^FILES$/p' <<<"$rendered" | grep -E '^       [0-9]+$' | tr -d ' ' | paste -sd' ')
[[ $statuses == "0 1 2 3 4" ]] || fail "exit statuses [$statuses], expected [0 1 2 3 4]"

# The options: the item lines of the OPTIONS section, the first column of
# the README's option table, and the options of the usage text.
options_of() { grep -oE '(^|[ `,])(--[a-z]+|/[a-z?]+)' | grep -oE '(--[a-z]+|/[a-z?]+)' | sort -u | paste -sd' '; }
man_options=$(sed -n '/^OPTIONS$/,/^THE CHECK$/p' <<<"$rendered" | grep -E '^       [-/]' | options_of)
readme_options=$(sed -n '/^| Option |/,/^$/p' "$readme" | cut -d'|' -f2 | options_of)
usage_options=$("$binary" /? | grep -E '^   /' | cut -c1-20 | options_of)
[[ -n $man_options ]] || fail "no options in the man page"
[[ $man_options == "$readme_options" ]] || fail "man page options [$man_options], README options [$readme_options]"
for option in $usage_options; do
  [[ " $man_options " == *" $option "* ]] || fail "the usage text's $option is not in the man page"
done
# Each option's entry has an example.
items=$(sed -n '/^OPTIONS$/,/^THE CHECK$/p' <<<"$rendered" | grep -cE '^       [-/]')
examples=$(sed -n '/^OPTIONS$/,/^THE CHECK$/p' <<<"$rendered" | grep -cE '^           Example:')
[[ $items == "$examples" ]] || fail "$items option entries, $examples examples"

((failures == 0)) && echo "man page: lint clean, sections in order, options [$man_options]"
((failures == 0))

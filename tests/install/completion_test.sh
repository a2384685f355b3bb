#!/usr/bin/env bash
# Drives the bash completion as bash does: sets COMP_WORDS and COMP_CWORD,
# calls the completion function and compares COMPREPLY, one case a line.
#   completion_test.sh <completion script>
set -uo pipefail
# shellcheck source=/dev/null  # the completion is checked on its own
source "$1" || exit 1
[[ $(complete -p kalvero) == "complete -F _kalvero kalvero" ]] || { echo "kalvero is not registered"; exit 1; }

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir sub && touch dorvel.cfg dump.txt sub/other.cfg "two words.cfg" "z*" zz

failures=0
# expect "<reply, entries joined by |>" word...   (the last word is completed;
# bash sorts the reply itself, so the order is not compared)
expect() {
  local want=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _kalvero
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd'|')
  want=$(printf '%s\n' "$want" | tr '|' '\n' | sort | paste -sd'|')
  if [[ $got != "$want" ]]; then
    echo "FAIL: ${COMP_WORDS[*]}"
    echo "  want: $want"
    echo "  got:  $got"
    failures=$((failures + 1))
  fi
}

# Options in both spellings, in any case; the long options.
expect "/s|/l|/c|/d|/u|/r|/y|/n|/f|/g|/t|/o|/ov|/j|/?" kalvero /
expect "/o|/ov" kalvero /o
expect "/l" kalvero /L
expect "/n" kalvero /N
expect "-s|-l|-c|-d|-u|-r|-y|-n|-f|-g|-t|-o|-ov|-j|-?|--help|--version|--|--files-from=|--jobs=|--null" kalvero -
expect "-ov" kalvero /s -OV
expect "--help|--version|--|--files-from=|--jobs=|--null" kalvero --
expect "--version" kalvero /l --v
expect "--jobs=" kalvero /c --j
expect "--files-from=dorvel.cfg|--files-from=dump.txt" kalvero /c --files-from=d
# After "--" an option's spelling is a file name.
expect "" kalvero /c -- -s
expect "sub/other.cfg" kalvero /c -- sub/o

# File names: the configuration file, after /o and /f, and a path that begins with /.
expect "dorvel.cfg|dump.txt" kalvero /l d
expect "dump.txt" kalvero /s /o du
expect "dump.txt" kalvero /s -OV du
expect "sub/other.cfg" kalvero /f sub/o
expect "sub/other.cfg" kalvero /l sub/
expect "$work/sub" kalvero /l "$work/su"
# A / with a word that is no option is the start of a path.
expect "/proc" kalvero /pro
# A name is offered as it is: one with * is not read as a pattern, one with
# a blank stays one word.
expect "z*|zz" kalvero /l z
expect "z*" kalvero /l "z*"
expect "two words.cfg" kalvero /c tw

# Group names after /g, quoted when they hold blanks; a word opened with a
# quote gets the bare names.
expect "Mailbox" kalvero /s /g mai
expect 'Rule\ Editor|Rule\ Find\ Msg|Rule\ Conditions|Rule\ Actions|Rule\ Notify' kalvero /d -g "Rule "
expect 'Mobile Address Book|Mobile Address Dialog' kalvero /s /g '"Mobile Addr'
expect 'Address Book|Address Dialog' kalvero /s /g "'addr"
expect "" kalvero /s /g Xyzzy

# Type names after /t: the Options types after /g Options, the view types
# after any other group or none.
expect 'Font|Folder\ Option|Font\ Option|Forms\ Path' kalvero /s /g Options /t Fo
expect 'Font|Folder\ Option|Font\ Option|Forms\ Path' kalvero /s -G '"options"' -T fo
expect "" kalvero /s /g Mailbox /t Fo
expect 'Content\ Column\ Info|Content\ Collapsed\ Row' kalvero /s /g Mailbox /t "Content Co"
# After a mobile group, the plain view types only.
expect '' kalvero /s /g '"Mobile Mailbox"' /t '"Generic Mobile P'
expect 'Generic Pane Info' kalvero /s /g '"Mobile Mailbox"' /t '"Generic P'
expect 'Container\ Column\ Info|Container\ Collapsed\ Row' kalvero /d /g 'Mobile\ Search' /t "Container Co"
expect 'Generic Mobile Pane Info' kalvero /s /g Mailbox /t '"Generic Mobile P'
expect 'Generic\ Pane\ Info' kalvero /s /t "Generic Pa"
# The group that counts is the last one before this /t.
expect 'Set\ Password|Save\ Path|Save\ Option|Spell\ Check' kalvero /g Mailbox /g Options /t S
# A table number takes a slot number, and a slot number a table number:
# nothing is offered for them.
expect "" kalvero /s /g 3 /t ""
expect "" kalvero /d -G 0 -T F
expect "" kalvero /s /t 34 /g ""
expect "" kalvero /s /t 34 /g Mai
expect "Mailbox" kalvero /s /t Font /g Mai

# Every group and every type of each family is offered once from an empty word.
COMP_WORDS=(kalvero /g ""); COMP_CWORD=2; _kalvero
[[ ${#COMPREPLY[@]} == 22 ]] || { echo "FAIL: $((${#COMPREPLY[@]})) groups"; failures=$((failures + 1)); }
COMP_WORDS=(kalvero /g Options /t ""); COMP_CWORD=4; _kalvero
[[ ${#COMPREPLY[@]} == 37 ]] || { echo "FAIL: ${#COMPREPLY[@]} Options types"; failures=$((failures + 1)); }
COMP_WORDS=(kalvero /g List /t ""); COMP_CWORD=4; _kalvero
[[ ${#COMPREPLY[@]} == 84 ]] || { echo "FAIL: ${#COMPREPLY[@]} view types"; failures=$((failures + 1)); }
COMP_WORDS=(kalvero /g '"Mobile Store"' /t ""); COMP_CWORD=4; _kalvero
[[ ${#COMPREPLY[@]} == 42 ]] || { echo "FAIL: ${#COMPREPLY[@]} plain view types"; failures=$((failures + 1)); }

((failures == 0)) && echo "all completion cases pass"
((failures == 0))

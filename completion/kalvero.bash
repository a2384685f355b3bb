# bash completion for kalvero                              -*- shell-script -*-
# shellcheck shell=bash
#
# Completes the options in both spellings (/l and -l), the long options,
# file names for the configuration files, after /o and /f, after
# --files-from= and after --, the group names after /g, and after /t
# the types the group already on the line takes: the Options types after
# /g Options, the plain view types after a mobile group, the view types
# otherwise. Names with blanks come back quoted. A table number after /g
# takes a slot number after /t, and the other way round: nothing is offered
# there, as any number is typed as it is.

_kalvero_groups=(
  "Options"
  "Mailbox"
  "Address Book"
  "Address Dialog"
  "Search"
  "Rules"
  "Message"
  "Store"
  "Private Dir"
  "Rule Editor"
  "Rule Find Msg"
  "Rule Conditions"
  "Rule Actions"
  "Subject Dialog"
  "Rule Notify"
  "List"
  "Mobile Directory Dialog"
  "Mobile Address Book"
  "Mobile Mailbox"
  "Mobile Address Dialog"
  "Mobile Search"
  "Mobile Store"
)

_kalvero_options_types=(
  "Font"
  "Printer Device Mode"
  "Printer Device Names"
  "Quick Icon"
  "Frame Position"
  "Opt Max Set"
  "Mail Option"
  "Message Option"
  "Folder Option"
  "Confirmation"
  "Set Password"
  "Notify Inbox"
  "Notify Folder"
  "Notify BBoard"
  "Attachment Path"
  "Save Path"
  "Archive Path"
  "Import Path"
  "Font Option"
  "Spell Check"
  "Print Option"
  "Save Option"
  "Rule Option"
  "Prepare Option"
  "Last Rule MEID"
  "Last Run Rule Date"
  "Last Run Rule Time"
  "Empty Msg Log Date"
  "Empty Trash Date"
  "User Name"
  "Post Office Name"
  "Phone Prefix"
  "Admin Tools"
  "Backup Mailbox Date"
  "Check Mailbox Date"
  "Optimize Mailbox Date"
  "Forms Path"
)

_kalvero_view_types=(
  "Generic Pane Info"
  "Generic Window Position"
  "Generic Column Info"
  "Generic Search Column Info"
  "Generic Sort Order Info"
  "Generic Collapsed Row"
  "Generic Search Collapsed Row"
  "Generic Mobile Pane Info"
  "Generic Mobile Window Pos"
  "Generic Mobile Column Info"
  "Generic Mobile Search Col Info"
  "Generic Mobile Sort Order Info"
  "Generic Mobile Collapsed Row"
  "Generic Mobile Srch Coll. Row"
  "Container Pane Info"
  "Container Window Position"
  "Container Column Info"
  "Container Search Column Info"
  "Container Sort Order Info"
  "Container Collapsed Row"
  "Container Search Collapsed Row"
  "Container Mobile Pane Info"
  "Container Mobile Window Pos"
  "Container Mobile Column Info"
  "Container Mobile Search Col Info"
  "Container Mobile Sort Order Info"
  "Container Mobile Collapsed Row"
  "Container Mobile Srch Coll. Row"
  "Content Pane Info"
  "Content Window Position"
  "Content Column Info"
  "Content Search Column Info"
  "Content Sort Order Info"
  "Content Collapsed Row"
  "Content Search Collapsed Row"
  "Content Mobile Pane Info"
  "Content Mobile Window Pos"
  "Content Mobile Column Info"
  "Content Mobile Search Col Info"
  "Content Mobile Sort Order Info"
  "Content Mobile Collapsed Row"
  "Content Mobile Srch Coll. Row"
  "Header Pane Info"
  "Header Window Position"
  "Header Column Info"
  "Header Search Column Info"
  "Header Sort Order Info"
  "Header Collapsed Row"
  "Header Search Collapsed Row"
  "Header Mobile Pane Info"
  "Header Mobile Window Pos"
  "Header Mobile Column Info"
  "Header Mobile Search Col Info"
  "Header Mobile Sort Order Info"
  "Header Mobile Collapsed Row"
  "Header Mobile Srch Coll. Row"
  "Item Pane Info"
  "Item Window Position"
  "Item Column Info"
  "Item Search Column Info"
  "Item Sort Order Info"
  "Item Collapsed Row"
  "Item Search Collapsed Row"
  "Item Mobile Pane Info"
  "Item Mobile Window Pos"
  "Item Mobile Column Info"
  "Item Mobile Search Col Info"
  "Item Mobile Sort Order Info"
  "Item Mobile Collapsed Row"
  "Item Mobile Srch Coll. Row"
  "Fake Pane Info"
  "Fake Window Position"
  "Fake Column Info"
  "Fake Search Column Info"
  "Fake Sort Order Info"
  "Fake Collapsed Row"
  "Fake Search Collapsed Row"
  "Fake Mobile Pane Info"
  "Fake Mobile Window Pos"
  "Fake Mobile Column Info"
  "Fake Mobile Search Col Info"
  "Fake Mobile Sort Order Info"
  "Fake Mobile Collapsed Row"
  "Fake Mobile Srch Coll. Row"
)

_kalvero_options=(/s /l /c /d /u /r /y /n /f /g /t /o /ov /j /?)
_kalvero_long_options=(--help --version -- --files-from= --jobs= --null)

# A word as typed, without its quotes and backslashes.
_kalvero_unquote() {
  local word=$1
  word=${word//\\/}
  word=${word//\"/}
  word=${word//\'/}
  printf '%s' "$word"
}

# Sets COMPREPLY to the names that begin with the word being typed, ignoring
# case. A word opened with a quote gets the bare names (the quote stays
# open); otherwise blanks are escaped.
_kalvero_names() {
  local cur=$1 quote="" name
  shift
  case $cur in
    \"* | \'*) quote=${cur:0:1} ;;
  esac
  cur=$(_kalvero_unquote "$cur")
  COMPREPLY=()
  for name in "$@"; do
    if [[ ${name,,} == "${cur,,}"* ]]; then
      if [[ -n $quote ]]; then
        COMPREPLY+=("$name")
      else
        COMPREPLY+=("$(printf '%q' "$name")")
      fi
    fi
  done
}

# Sets COMPREPLY to the file names that begin with the word, each one word
# as it is: a name with blanks or with * stays whole.
_kalvero_files() {
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

# The value after the last /g (or /t, as the option given) before this word.
_kalvero_value_of() {
  local option=$1 value="" i
  for ((i = 1; i < COMP_CWORD - 1; i++)); do
    case ${COMP_WORDS[i],,} in
      "/$option" | "-$option") value=$(_kalvero_unquote "${COMP_WORDS[i + 1]}") ;;
    esac
  done
  printf '%s' "$value"
}

# True for a word of digits alone: a table or slot number.
_kalvero_is_number() {
  [[ -n $1 && $1 != *[!0-9]* ]]
}

_kalvero() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  # After "--" every word is a file name.
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      _kalvero_files "$cur"
      return
    fi
  done
  # The list of names --files-from= reads is a file.
  if [[ $cur == --files-from=* ]]; then
    _kalvero_files "${cur#--files-from=}"
    COMPREPLY=("${COMPREPLY[@]/#/--files-from=}")
    return
  fi

  case ${prev,,} in
    /o | -o | /ov | -ov | /f | -f)
      _kalvero_files "$cur"
      return
      ;;
    /g | -g)
      # A slot number before it takes a table number here.
      _kalvero_is_number "$(_kalvero_value_of t)" && return
      _kalvero_names "$cur" "${_kalvero_groups[@]}"
      return
      ;;
    /t | -t)
      # The group typed before this /t, if any; a table number takes a slot
      # number here.
      local group
      group=$(_kalvero_value_of g)
      _kalvero_is_number "$group" && return
      if [[ ${group,,} == options ]]; then
        _kalvero_names "$cur" "${_kalvero_options_types[@]}"
      elif [[ ${group,,} == mobile\ * ]]; then
        # A mobile group's records lie in mobile slots already: no
        # "... Mobile ..." type.
        local plain=() name
        for name in "${_kalvero_view_types[@]}"; do
          [[ $name == *" Mobile "* ]] || plain+=("$name")
        done
        _kalvero_names "$cur" "${plain[@]}"
      else
        _kalvero_names "$cur" "${_kalvero_view_types[@]}"
      fi
      return
      ;;
  esac

  case $cur in
    --*)
      local option
      for option in "${_kalvero_long_options[@]}"; do
        [[ $option == "$cur"* ]] && COMPREPLY+=("$option")
      done
      # An option that takes its value after "=" is not ended by a blank.
      [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
      ;;
    -*)
      local option
      for option in "${_kalvero_options[@]/#\//-}" "${_kalvero_long_options[@]}"; do
        [[ ${option,,} == "${cur,,}"* ]] && COMPREPLY+=("$option")
      done
      ;;
    /*/*)
      # A / followed by a further / is a path.
      _kalvero_files "$cur"
      ;;
    /*)
      local option
      for option in "${_kalvero_options[@]}"; do
        [[ ${option,,} == "${cur,,}"* ]] && COMPREPLY+=("$option")
      done
      ((${#COMPREPLY[@]})) || _kalvero_files "$cur"
      ;;
    *)
      _kalvero_files "$cur"
      ;;
  esac
}

complete -F _kalvero kalvero

# bash completion for the package's programs: the converters (vantorconv,
# survconv, zephconv), QVXMENU (and qvxmenu), casedump, qvxattrib, menureq
# and leadbook. Installed once under each program's name.
#
# Words from files (a menu file's program names) are matched here, never
# handed to `compgen -W`, which would expand a "$(...)" in them.

# Adds to COMPREPLY each line of $2 that begins with $1.
_qvx_add_words() {
  local word
  while IFS= read -r word; do
    [[ -n $word && $word == "$1"* ]] && COMPREPLY+=("$word")
  done <<<"$2"
}

# The word being completed as the shell will read it, so that a name typed
# quoted still matches: without the quote it begins with and, outside single
# quotes, the backslashes that escape its characters.
_qvx_typed_word() {
  local word=${COMP_WORDS[COMP_CWORD]} out= i
  if [[ $word == \'* ]]; then
    printf '%s' "${word:1}"
    return
  fi
  [[ $word == \"* ]] && word=${word:1}
  for ((i = 0; i < ${#word}; i++)); do
    [[ ${word:i:1} == \\ ]] && i=$((i + 1))
    out+=${word:i:1}
  done
  printf '%s' "$out"
}

# Quotes every word in COMPREPLY for the command line, for words that are no
# file names (readline quotes those itself): a menu file's program name
# "$(touch X)" is inserted as a name, never run when Enter is pressed.
_qvx_quote_replies() {
  local i
  for i in "${!COMPREPLY[@]}"; do
    printf -v 'COMPREPLY[i]' '%q' "${COMPREPLY[i]}"
  done
}

# Adds to COMPREPLY what `compgen $2 -- $1` finds (-f files, -d directories,
# -c commands), names with blanks kept whole.
_qvx_add_compgen() {
  local found
  mapfile -t found < <(compgen "$2" -- "$1")
  COMPREPLY+=("${found[@]}")
}

# The options that program $1's --help names ("-h", "--json", ...), so that
# the completion offers what the installed program takes, and "--", which
# every program takes as the end of its options.
_qvx_options() {
  printf '%s\n' --
  "$1" --help 2>/dev/null | grep -oE -- '(^|[][ ,|])--?[A-Za-z][-A-Za-z]*' | grep -oE -- '--?[A-Za-z].*' | sort -u
}

# Whether "--" stands before the word being completed: what follows it is
# never an option.
_qvx_options_ended() {
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && return 0
  done
  return 1
}

# Completes an option of the program being completed when the word begins
# with "-" where an option may stand; false otherwise.
_qvx_complete_option() {
  [[ ${COMP_WORDS[COMP_CWORD]} == -* ]] && ! _qvx_options_ended || return 1
  _qvx_add_words "${COMP_WORDS[COMP_CWORD]}" "$(_qvx_options "${COMP_WORDS[0]}")"
  return 0
}

# Converters: their options, the DOS options /VER and /DEBUG, and
# directories (a destination needs its final "/", which completing a
# directory name gives).
_qvx_converter() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  _qvx_complete_option && return
  _qvx_add_compgen "$cur" -d
  [[ $cur == /* || -z $cur ]] && _qvx_add_words "$cur" $'/VER\n/DEBUG\n/ver\n/debug'
}

# casedump: its options, and files (case files are C_AUTO_C.ADV, .SPD and the
# hexadecimal names earlier ones were moved aside to).
_qvx_casedump() {
  COMPREPLY=()
  _qvx_complete_option && return
  _qvx_add_compgen "${COMP_WORDS[COMP_CWORD]}" -f
}

# Whether name $1 is a menu file's: *.QVX in any letter case, the request
# file MENUMSG.QVX aside.
_qvx_is_menu_name() {
  local name=${1^^}
  [[ $name == *.QVX && $name != MENUMSG.QVX ]]
}

# QVXMENU: its options, and menu files: those the word names on disk (with
# directories to reach others), and, for a plain name, those by name in the
# places the menu looks in: $QVX, $XDG_CONFIG_HOME/qvx and the qvx directory
# of each of $XDG_CONFIG_DIRS.
_qvx_menu() {
  local cur=${COMP_WORDS[COMP_CWORD]} file dir found
  COMPREPLY=()
  _qvx_complete_option && return
  _qvx_add_compgen "$cur" -d
  mapfile -t found < <(compgen -f -- "$cur")
  for file in "${found[@]}"; do
    [[ -f $file ]] && _qvx_is_menu_name "${file##*/}" && COMPREPLY+=("$file")
  done
  [[ $cur == */* ]] && return
  local places=() config
  [[ -n ${QVX:-} ]] && places+=("$QVX")
  places+=("${XDG_CONFIG_HOME:-$HOME/.config}/qvx")
  IFS=: read -ra config <<<"${XDG_CONFIG_DIRS:-/etc/xdg}"
  for dir in "${config[@]}"; do places+=("$dir/qvx"); done
  for dir in "${places[@]}"; do
    for file in "$dir"/*; do
      [[ -f $file && ${file##*/} == "$cur"* ]] && _qvx_is_menu_name "${file##*/}" && COMPREPLY+=("${file##*/}")
    done
  done
  # Sorted without the empty word that no match at all would give: readline
  # would put that in place of the word (as "zzz/").
  ((${#COMPREPLY[@]})) && mapfile -t COMPREPLY < <(printf '%s\n' "${COMPREPLY[@]}" | sort -u)
  return 0
}

# qvxattrib: the attribute changes not yet on the line (+A -A +R -R +H -H
# +S -S; letters in either case), its options, and files.
_qvx_attrib() {
  local cur=${COMP_WORDS[COMP_CWORD]} letter word given changes=
  COMPREPLY=()
  if [[ $cur == [-+]* ]] && ! _qvx_options_ended; then
    for letter in A R H S; do
      given=
      for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        [[ ${word^^} == [-+]$letter ]] && given=1
      done
      [[ -z $given ]] && changes+="+$letter"$'\n'"-$letter"$'\n'
    done
    _qvx_add_words "${cur^^}" "$changes"
    [[ $cur == --* ]] && _qvx_add_words "$cur" "$(_qvx_options "${COMP_WORDS[0]}" | grep -- '^--')"
    return
  fi
  _qvx_add_compgen "$cur" -f
}

# The program names of the menu whose file QVXMENUFILE names (the menu tells
# the programs it starts): the file name in each row's program field (the
# second), without drive, directory or extension, which menureq finds in the
# row's program. False when there is no such file to read. Only the part a
# menu reads is looked at (64 lines of at most 550 characters), so a file
# that is no menu file cannot hold up the shell.
_qvx_menu_programs() {
  local file=${QVXMENUFILE:-} line title program
  [[ -n $file && -f $file && -r $file ]] || return 1
  head -c 35500 -- "$file" | head -n 64 | {
    IFS= read -r _ && # the heading
      while IFS= read -r line || [[ -n $line ]]; do
        IFS=, read -r title program _ <<<"${line%$'\r'}"
        program=${program##*[\\/:]}
        program=${program%.*}
        [[ -n $program ]] && printf '%s\n' "$program"
      done
  } | sort -u
}

# menureq: an option (first only), then the program to ask for (those of
# the current menu, or any command when no menu told its file), quoted as
# they go in, then files for the argument text.
_qvx_menureq() {
  local cur=${COMP_WORDS[COMP_CWORD]} at=1 names
  COMPREPLY=()
  [[ ${COMP_WORDS[1]} == -- ]] && ((COMP_CWORD > 1)) && at=2
  if ((COMP_CWORD > at)); then
    compopt -o filenames 2>/dev/null
    _qvx_add_compgen "$cur" -f
  elif ((COMP_CWORD == 1)) && [[ $cur == -* ]]; then
    _qvx_add_words "$cur" "$(_qvx_options "${COMP_WORDS[0]}")"
  elif names=$(_qvx_menu_programs); then
    _qvx_add_words "$(_qvx_typed_word)" "$names"
    _qvx_quote_replies
  else
    _qvx_add_compgen "$(_qvx_typed_word)" -c
    _qvx_quote_replies
  fi
}

# The number of parameters routine $1 (in upper case) takes, as prospect/
# lists them; 0 for a word that is no routine.
_qvx_routine_parameters() {
  case $1 in
    CL_DIAL | RSET_MOD | CLIP_DIAL | RESET_MOD | DISK_SPACE) echo 1 ;;
    SETDATE) echo 3 ;;
    *) echo 0 ;;
  esac
}

# leadbook: routine names where a routine stands (after the parameters of
# the one before), in the letter case begun with, options there too, and the
# port numbers of the modem routines (0 is COM1).
_qvx_leadbook() {
  local cur=${COMP_WORDS[COMP_CWORD]} i=1 word count
  COMPREPLY=()
  while ((i < COMP_CWORD)); do
    word=${COMP_WORDS[i]^^}
    count=$(_qvx_routine_parameters "$word")
    if ((i + count >= COMP_CWORD)); then
      [[ $word == RSET_MOD || $word == RESET_MOD ]] && _qvx_add_words "$cur" $'0\n1\n2\n3'
      return
    fi
    ((i += 1 + count))
  done
  _qvx_complete_option && return
  local names=$'CL_DIAL\nRSET_MOD\nCLIP_DIAL\nRESET_MOD\nSETDATE\nDISK_SPACE\nHANDLES'
  [[ $cur == *[a-z]* && $cur != *[A-Z]* ]] && names=${names,,}
  _qvx_add_words "$cur" "$names"
}

complete -o filenames -F _qvx_converter vantorconv survconv zephconv
complete -o filenames -F _qvx_casedump casedump
complete -o filenames -F _qvx_menu QVXMENU qvxmenu
complete -o filenames -F _qvx_attrib qvxattrib
complete -F _qvx_menureq menureq
complete -F _qvx_leadbook leadbook

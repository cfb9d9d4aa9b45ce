# bash completion for the converters (vantorconv, survconv, zephconv) and
# casedump. Installed once under each command's name.

# Converters: their options, and directories (a destination needs its final
# "/", which completing a directory name gives).
_qvx_converter() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  case $cur in
    -*) COMPREPLY=($(compgen -W "--help -h --version --" -- "$cur")) ;;
    *)
      COMPREPLY=($(compgen -d -- "$cur"))
      [[ $cur == /* || -z $cur ]] && COMPREPLY+=($(compgen -W "/VER /DEBUG /ver /debug" -- "$cur"))
      ;;
  esac
}

# casedump: its options, and files (case files are C_AUTO_C.ADV, .SPD and the
# hexadecimal names earlier ones were moved aside to).
_qvx_casedump() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  case $cur in
    -*) COMPREPLY=($(compgen -W "--json --help -h --version --" -- "$cur")) ;;
    *) COMPREPLY=($(compgen -f -- "$cur")) ;;
  esac
}

complete -o filenames -F _qvx_converter vantorconv survconv zephconv
complete -o filenames -F _qvx_casedump casedump
